// Values as the page shows them: byte counts, failures, back-end values of any shape.

// Byte counts as the settings dialog shows freed space: GiB with two decimals, MiB and
// KiB with one, bytes as a whole number.
export function formatBytes(n: number): string {
  const KiB = 1024;
  const MiB = KiB * 1024;
  const GiB = MiB * 1024;
  if (!Number.isFinite(n) || n < 0) return '0 B';
  if (n >= GiB) return `${(n / GiB).toFixed(2)} GiB`;
  if (n >= MiB) return `${(n / MiB).toFixed(1)} MiB`;
  if (n >= KiB) return `${(n / KiB).toFixed(1)} KiB`;
  return `${Math.round(n)} B`;
}

// The text of any failure value: an error's message, a text as is, anything else as text.
export function errorText(e: unknown): string {
  if (typeof e === 'string') return e;
  if (e instanceof Error) return e.message;
  if (e && typeof e === 'object' && 'message' in e && typeof (e as { message: unknown }).message === 'string') {
    return (e as { message: string }).message;
  }
  try {
    return String(e);
  } catch {
    return 'error';
  }
}

/** A back-end value shown as text: text and numbers as they are, anything else as nothing. */
export function shown(v: unknown): string {
  if (typeof v === 'string') return v;
  if (typeof v === 'number' && Number.isFinite(v)) return String(v);
  return '';
}

const RFC3339 = /^(\d{4}-\d{2}-\d{2}[Tt ]\d{2}:\d{2}:\d{2})(\.\d+)?([Zz]|[+-]\d{2}:?\d{2})?$/;

/**
 * A back-end time in the page's language (`locale`): two-digit month, day, hour, minute and
 * second, with the year when asked. Fractions beyond milliseconds are cut first, since not
 * every engine reads nine digits; a text that still cannot be read is shown as stored.
 */
export function formatTime(at: unknown, locale?: string, { year = false }: { year?: boolean } = {}): string {
  if (typeof at !== 'string') return typeof at === 'number' ? String(at) : '';
  const m = RFC3339.exec(at.trim());
  if (!m) return at;
  const fraction = m[2] ? m[2].slice(0, 4).padEnd(4, '0') : '';
  const date = new Date(`${m[1]!.replace(/[t ]/, 'T')}${fraction}${m[3] ? m[3].toUpperCase() : 'Z'}`);
  if (Number.isNaN(date.getTime())) return at;
  try {
    return date.toLocaleString(locale, {
      ...(year ? { year: 'numeric' } : {}),
      month: '2-digit',
      day: '2-digit',
      hour: '2-digit',
      minute: '2-digit',
      second: '2-digit',
    });
  } catch {
    return at;
  }
}
