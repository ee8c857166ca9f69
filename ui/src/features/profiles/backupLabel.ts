// A login backup named for people: by the date and time of its folder's stamp
// ("<profile id>-YYYYMMDD-HHMMSS", local time, "-N" after it when two fell in one second), not by the id and stamp themselves.
import { backupDate } from './LoginBackupsSection';

const STAMP = /-(\d{4})(\d{2})(\d{2})-(\d{2})(\d{2})(\d{2})(?:-\d+)?\/?$/;

/** "login backup of <date and time>" from `template` ("… {date} …"), or null without a stamp. */
export function backupLabel(path: unknown, template: string, locale?: string): string | null {
  if (typeof path !== 'string') return null;
  const m = STAMP.exec(path);
  if (!m) return null;
  const [y, mo, d, h, mi, s] = m.slice(1).map(Number) as [number, number, number, number, number, number];
  const at = new Date(y, mo - 1, d, h, mi, s);
  if (at.getMonth() !== mo - 1 || at.getDate() !== d) return null;
  return template.replace('{date}', backupDate(at.toISOString(), locale));
}
