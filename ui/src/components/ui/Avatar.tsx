import { colorHex } from '../../lib/colors';

const segmenter: { segment(s: string): Iterable<{ segment: string }> } | null =
  typeof Intl !== 'undefined' && 'Segmenter' in Intl ? new Intl.Segmenter(undefined, { granularity: 'grapheme' }) : null;

/** The first visible character of a name (a whole emoji or combined letter), upper-cased. */
export function initialOf(name: string): string {
  const trimmed = name.trim();
  if (!trimmed) return '?';
  let first: string | undefined;
  if (segmenter) {
    for (const part of segmenter.segment(trimmed)) {
      first = part.segment;
      break;
    }
  } else {
    first = Array.from(trimmed)[0];
  }
  return (first ?? '?').toUpperCase();
}

export function Avatar({ name, color }: { name: string; color: string }) {
  return (
    <span className="avatar" style={{ color: colorHex(color) }} aria-hidden="true">
      {initialOf(name)}
    </span>
  );
}
