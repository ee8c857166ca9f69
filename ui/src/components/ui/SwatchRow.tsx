import { COLOR_CHOICES, PROFILE_COLOR_HEX } from '../../lib/colors';
import type { ProfileColor } from '../../lib/wire';

export function SwatchRow({ value, onChange }: { value: string; onChange: (c: ProfileColor) => void }) {
  return (
    <div className="swatch-row">
      {COLOR_CHOICES.map((c) => (
        <button
          key={c}
          type="button"
          aria-label={c}
          aria-pressed={value === c}
          className={`swatch${value === c ? ' swatch-on' : ''}`}
          style={{ background: PROFILE_COLOR_HEX[c] }}
          onClick={() => onChange(c)}
        />
      ))}
    </div>
  );
}
