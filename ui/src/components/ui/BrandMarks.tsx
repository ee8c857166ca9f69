// The two application marks, on a 24 by 24 view box.
import { appBrand } from '../../lib/kinds';

interface MarkProps {
  size?: number;
  title?: string;
}

function a11y(title: string | undefined) {
  return title ? ({ role: 'img', 'aria-label': title } as const) : ({ 'aria-hidden': true } as const);
}

export function ClaudeMark({ size = 20, title }: MarkProps) {
  return (
    <svg width={size} height={size} viewBox="0 0 24 24" focusable="false" {...a11y(title)}>
      {title ? <title>{title}</title> : null}
      {[0, 45, 90, 135, 180, 225, 270, 315].map((deg) => (
        <ellipse key={deg} cx="12" cy="5.2" rx="1.35" ry="5.4" fill="#D97757" transform={`rotate(${deg} 12 12)`} />
      ))}
    </svg>
  );
}

export function CodexMark({ size = 20, title }: MarkProps) {
  return (
    <svg width={size} height={size} viewBox="0 0 24 24" focusable="false" {...a11y(title)}>
      {title ? <title>{title}</title> : null}
      {[0, 60, 120, 180, 240, 300].map((deg) => (
        <ellipse key={deg} cx="12" cy="7.2" rx="2.05" ry="4.6" fill="#0F0F10" transform={`rotate(${deg} 12 12)`} />
      ))}
      <circle cx="12" cy="12" r="2.4" fill="#ffffff" />
    </svg>
  );
}

export function AppMark({ kind, size, title }: MarkProps & { kind: string }) {
  return appBrand(kind) === 'claude' ? <ClaudeMark size={size} title={title} /> : <CodexMark size={size} title={title} />;
}
