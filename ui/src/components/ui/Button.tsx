// Shared buttons: primary (optionally danger), ghost, small icon and icon buttons.
import type { ButtonHTMLAttributes, ReactNode } from 'react';
import { Spinner } from './icons';

type Native = ButtonHTMLAttributes<HTMLButtonElement>;

interface PrimaryProps extends Native {
  danger?: boolean;
  busy?: boolean;
  icon?: ReactNode;
}

export function PrimaryButton({ danger, busy, icon, className, children, type = 'button', ...rest }: PrimaryProps) {
  return (
    <button type={type} className={`btn btn-primary${danger ? ' btn-danger' : ''}${className ? ` ${className}` : ''}`} {...rest}>
      {busy ? <Spinner /> : icon}
      <span className="btn-label">{children}</span>
    </button>
  );
}

interface GhostProps extends Native {
  small?: boolean;
  busy?: boolean;
  icon?: ReactNode;
}

export function GhostButton({ small, busy, icon, className, children, type = 'button', ...rest }: GhostProps) {
  return (
    <button type={type} className={`btn btn-ghost${small ? ' btn-small' : ''}${className ? ` ${className}` : ''}`} {...rest}>
      {busy ? <Spinner /> : icon}
      <span>{children}</span>
    </button>
  );
}

interface IconButtonProps extends Omit<Native, 'aria-label'> {
  label: string;
  tooltip?: string;
  danger?: boolean;
  children: ReactNode;
}

/** 32 by 32 grey icon button; its label is also its tooltip unless one is given. */
export function SmallIconButton({ label, tooltip, danger, className, children, type = 'button', ...rest }: IconButtonProps) {
  return (
    <button
      type={type}
      aria-label={label}
      title={tooltip ?? label}
      className={`icon-btn-sm${danger ? ' icon-btn-danger' : ''}${className ? ` ${className}` : ''}`}
      {...rest}
    >
      {children}
    </button>
  );
}

/** 40 by 40 icon button, used in the toolbar's tool group. */
export function IconButton({ label, tooltip, className, children, type = 'button', ...rest }: IconButtonProps) {
  return (
    <button type={type} aria-label={label} title={tooltip ?? label} className={`icon-btn${className ? ` ${className}` : ''}`} {...rest}>
      {children}
    </button>
  );
}
