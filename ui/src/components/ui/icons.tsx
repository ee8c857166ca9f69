// Plain line icons, drawn inline so the page needs no image files.
import type { ReactNode } from 'react';

interface IconProps {
  size?: number;
  className?: string;
}

function Svg({ size = 16, className, children, fill = 'none', name }: IconProps & { children: ReactNode; fill?: string; name: string }) {
  return (
    <svg
      data-icon={name}
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill={fill}
      stroke="currentColor"
      strokeWidth={1.8}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
      className={className}
    >
      {children}
    </svg>
  );
}

export const GearIcon = (p: IconProps) => (
  <Svg {...p} name="gear">
    <circle cx="12" cy="12" r="3" />
    <path d="M19.4 15a1.7 1.7 0 0 0 .3 1.8l.1.1a2 2 0 1 1-2.8 2.8l-.1-.1a1.7 1.7 0 0 0-1.8-.3 1.7 1.7 0 0 0-1 1.5V21a2 2 0 1 1-4 0v-.1a1.7 1.7 0 0 0-1.1-1.5 1.7 1.7 0 0 0-1.8.3l-.1.1a2 2 0 1 1-2.8-2.8l.1-.1a1.7 1.7 0 0 0 .3-1.8 1.7 1.7 0 0 0-1.5-1H3a2 2 0 1 1 0-4h.1a1.7 1.7 0 0 0 1.5-1.1 1.7 1.7 0 0 0-.3-1.8l-.1-.1a2 2 0 1 1 2.8-2.8l.1.1a1.7 1.7 0 0 0 1.8.3H9a1.7 1.7 0 0 0 1-1.5V3a2 2 0 1 1 4 0v.1a1.7 1.7 0 0 0 1 1.5 1.7 1.7 0 0 0 1.8-.3l.1-.1a2 2 0 1 1 2.8 2.8l-.1.1a1.7 1.7 0 0 0-.3 1.8V9a1.7 1.7 0 0 0 1.5 1H21a2 2 0 1 1 0 4h-.1a1.7 1.7 0 0 0-1.5 1z" />
  </Svg>
);

export const WrenchIcon = (p: IconProps) => (
  <Svg {...p} name="wrench">
    <path d="M14.7 6.3a1 1 0 0 0 0 1.4l1.6 1.6a1 1 0 0 0 1.4 0l3.77-3.77a6 6 0 0 1-7.94 7.94l-6.91 6.91a2.12 2.12 0 0 1-3-3l6.91-6.91a6 6 0 0 1 7.94-7.94l-3.76 3.76z" />
  </Svg>
);

export const FolderIcon = (p: IconProps) => (
  <Svg {...p} name="folder">
    <path d="M3 7a2 2 0 0 1 2-2h4l2 2h8a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z" />
  </Svg>
);

export const LinkIcon = (p: IconProps) => (
  <Svg {...p} name="link">
    <path d="M10 13a5 5 0 0 0 7.07 0l3-3a5 5 0 0 0-7.07-7.07l-1.5 1.5" />
    <path d="M14 11a5 5 0 0 0-7.07 0l-3 3a5 5 0 0 0 7.07 7.07l1.5-1.5" />
  </Svg>
);

export const RefreshIcon = (p: IconProps) => (
  <Svg {...p} name="refresh">
    <path d="M21 12a9 9 0 0 1-15.4 6.4L3 16" />
    <path d="M3 21v-5h5" />
    <path d="M3 12a9 9 0 0 1 15.4-6.4L21 8" />
    <path d="M21 3v5h-5" />
  </Svg>
);

export const ClockIcon = (p: IconProps) => (
  <Svg {...p} name="clock">
    <circle cx="12" cy="12" r="9" />
    <path d="M12 7v5l3 2" />
  </Svg>
);

export const PlusIcon = (p: IconProps) => (
  <Svg {...p} name="plus">
    <path d="M12 5v14M5 12h14" />
  </Svg>
);

export const PlayIcon = (p: IconProps) => (
  <Svg {...p} name="play" fill="currentColor">
    <path d="M8 5.5v13l10.5-6.5z" strokeWidth={1.2} />
  </Svg>
);

export const StopIcon = (p: IconProps) => (
  <Svg {...p} name="stop" fill="currentColor">
    <rect x="6.5" y="6.5" width="11" height="11" rx="2" strokeWidth={1.2} />
  </Svg>
);

export const RotateCcwIcon = (p: IconProps) => (
  <Svg {...p} name="rotate-ccw">
    <path d="M3 12a9 9 0 1 0 3-6.7L3 8" />
    <path d="M3 3v5h5" />
  </Svg>
);

/** Signing out: a door and an arrow leaving it, unlike the circular arrows of Restart. */
export const LogOutIcon = (p: IconProps) => (
  <Svg {...p} name="log-out">
    <path d="M9 21H5a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2h4" />
    <path d="M16 17l5-5-5-5" />
    <path d="M21 12H9" />
  </Svg>
);

export const PackageIcon = (p: IconProps) => (
  <Svg {...p} name="package">
    <path d="M21 8 12 3 3 8v8l9 5 9-5z" />
    <path d="M3 8l9 5 9-5M12 13v8M7.5 5.5l9 5" />
  </Svg>
);

export const TrashIcon = (p: IconProps) => (
  <Svg {...p} name="trash">
    <path d="M3 6h18M8 6V4h8v2M19 6l-1 14H6L5 6M10 11v6M14 11v6" />
  </Svg>
);

export const PencilIcon = (p: IconProps) => (
  <Svg {...p} name="pencil">
    <path d="M16.5 3.5a2.1 2.1 0 0 1 3 3L7 19l-4 1 1-4z" />
  </Svg>
);

export const CopyIcon = (p: IconProps) => (
  <Svg {...p} name="copy">
    <rect x="9" y="9" width="12" height="12" rx="2" />
    <path d="M5 15H4a1 1 0 0 1-1-1V4a1 1 0 0 1 1-1h10a1 1 0 0 1 1 1v1" />
  </Svg>
);

export const DownloadIcon = (p: IconProps) => (
  <Svg {...p} name="download">
    <path d="M12 3v12M7 10l5 5 5-5M4 20h16" />
  </Svg>
);

export const CheckIcon = (p: IconProps) => (
  <Svg {...p} name="check">
    <path d="M5 12.5l4.5 4.5L19 7.5" />
  </Svg>
);

export const CrossIcon = (p: IconProps) => (
  <Svg {...p} name="cross">
    <path d="M6 6l12 12M18 6 6 18" />
  </Svg>
);

export const InfoIcon = (p: IconProps) => (
  <Svg {...p} name="info">
    <circle cx="12" cy="12" r="9" />
    <path d="M12 11v5M12 8h.01" />
  </Svg>
);

export const CrossCircleIcon = (p: IconProps) => (
  <Svg {...p} name="cross-circle">
    <circle cx="12" cy="12" r="9" />
    <path d="M9 9l6 6M15 9l-6 6" />
  </Svg>
);

export const PulseIcon = (p: IconProps) => (
  <Svg {...p} name="pulse">
    <path d="M3 12h4l3-7 4 14 3-7h4" />
  </Svg>
);

export function GripIcon() {
  // Dots of 1.2 px on a 6 px grid.
  const dots: ReactNode[] = [];
  for (let row = 0; row < 3; row += 1) {
    for (let col = 0; col < 2; col += 1) {
      dots.push(<circle key={`${row}-${col}`} cx={3 + col * 6} cy={3 + row * 6} r={1.2} />);
    }
  }
  return (
    <svg width="12" height="18" viewBox="0 0 12 18" fill="#c8ccd2" aria-hidden="true" focusable="false">
      {dots}
    </svg>
  );
}

export function Spinner() {
  return <span className="spinner" aria-hidden="true" />;
}
