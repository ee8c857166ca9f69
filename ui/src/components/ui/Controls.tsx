// Segmented buttons, check rows and label/value lines shared by the dialogs.
import type { ReactNode } from 'react';

interface SegmentedProps<V extends string> {
  label: string;
  value: string;
  options: readonly { value: V; label: string }[];
  onChange: (v: V) => void;
}

export function Segmented<V extends string>({ label, value, options, onChange }: SegmentedProps<V>) {
  return (
    <div className="segmented" role="group" aria-label={label}>
      {options.map((o) => (
        <button
          key={o.value}
          type="button"
          aria-pressed={o.value === value}
          className={`segment${o.value === value ? ' segment-on' : ''}`}
          onClick={() => onChange(o.value)}
        >
          {o.label}
        </button>
      ))}
    </div>
  );
}

interface CheckRowProps {
  checked: boolean;
  onChange: (checked: boolean) => void;
  title: string;
  detail: ReactNode;
}

export function CheckRow({ checked, onChange, title, detail }: CheckRowProps) {
  return (
    <label className="check-row">
      <input type="checkbox" checked={checked} onChange={(e) => onChange(e.target.checked)} />
      <span className="check-row-text">
        <span className="check-row-title">{title}</span>
        <span className="check-row-detail">{detail}</span>
      </span>
    </label>
  );
}

export function Section({ title, hint, children }: { title: ReactNode; hint?: ReactNode; children?: ReactNode }) {
  return (
    <section className="section">
      <h3 className="section-title">{title}</h3>
      {hint ? <p className="hint">{hint}</p> : null}
      {children}
    </section>
  );
}

export function KV({ label, value, action }: { label: string; value: string; action?: ReactNode }) {
  return (
    <div className="kv">
      <span className="kv-label">{label}</span>
      <span className="kv-value" title={value} dir="auto">
        {value}
      </span>
      {action ? <span className="kv-action">{action}</span> : null}
    </div>
  );
}
