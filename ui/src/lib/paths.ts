// Long paths in short texts: a path shows as its last part, the whole path stays at hand.

export interface TextPart {
  text: string;
  /** Set when the part is a path shown by its last part: the whole path. */
  path?: string;
}

// A path starts at the beginning or after a space: "/…", "~/…" or a drive "C:\…". It runs to
// the end of the part (the texts put paths last, and folder names may hold spaces).
const PATH_START = /(^|\s)(\/(?=[^\s/])|~\/|[A-Za-z]:\\)/;

/** The last non-empty part of a path. */
export function lastPart(path: string): string {
  const parts = path.split(/[\\/]+/).filter((p) => p !== '');
  return parts.at(-1) ?? path;
}

/**
 * The text cut into plain parts and paths. Parts of a composed text are separated by " · ";
 * within each part, a path runs from where it starts to the part's end.
 */
export function splitPaths(text: string): TextPart[] {
  const out: TextPart[] = [];
  const segments = text.split(' · ');
  segments.forEach((segment, i) => {
    if (i > 0) out.push({ text: ' · ' });
    const m = PATH_START.exec(segment);
    if (!m) {
      out.push({ text: segment });
      return;
    }
    const start = m.index + m[1]!.length;
    const path = segment.slice(start);
    if (start > 0) out.push({ text: segment.slice(0, start) });
    // A bare root or home is short already.
    if (lastPart(path) === path) out.push({ text: path });
    else out.push({ text: lastPart(path), path });
  });
  return out;
}
