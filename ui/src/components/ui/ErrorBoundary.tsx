import { Component, type ReactNode } from 'react';

interface Props {
  /** Called once when a child fails to draw, e.g. to close the dialog that failed. */
  onError: (error: unknown) => void;
  /**
   * After a failure, a new value (for example the next list the back-end answered) draws
   * the children again, so that the part comes back without a restart.
   */
  resetKey?: unknown;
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

  override componentDidUpdate(prev: Props) {
    if (this.state.failed && prev.resetKey !== this.props.resetKey) this.setState({ failed: false });
  }

  override render() {
    return this.state.failed ? null : this.props.children;
  }
}
