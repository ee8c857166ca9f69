import { Component, type ReactNode } from 'react';

interface Props {
  /** Called once when a child fails to draw, e.g. to close the dialog that failed. */
  onError: (error: unknown) => void;
  children: ReactNode;
}

/** Keeps a failure in one part of the page from blanking the whole page. */
export class ErrorBoundary extends Component<Props, { failed: boolean }> {
  override state = { failed: false };

  static getDerivedStateFromError() {
    return { failed: true };
  }

  override componentDidCatch(error: unknown) {
    console.error('[velmora] a part of the page failed to draw', error);
    this.props.onError(error);
  }

  override render() {
    return this.state.failed ? null : this.props.children;
  }
}
