// Dates follow the page's language, not the web view's locale: a Japanese page on an
// English system shows History and the login backups in Japanese form.
import { screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { FakeBridge } from '../../testing/fakeBridge';
import { profile } from '../../testing/fixtures';
import { renderInPage } from '../../testing/renderInPage';
import { backupDate, LoginBackupsSection } from '../profiles/LoginBackupsSection';
import { formatTime } from '../../lib/format';
import { HistoryModal } from './HistoryModal';

const AT = '2025-03-07T21:41:05Z';

describe('dates in the page language', () => {
  it.each(['zh', 'en', 'ja'])('%s: History and the login backups', async (lang) => {
    const bridge = new FakeBridge()
      .on('list_history', [{ at: AT, kind: 'stopped', profileName: 'Work', message: 'stopped 1 process(es)' }])
      .on('list_login_backups', [{ path: '/b/p-20250307-214105', createdAt: AT, size: 1, sizeDisplay: '1 B' }]);
    await renderInPage(
      <>
        <HistoryModal onClose={() => {}} />
        <LoginBackupsSection profile={profile({ id: 'p', name: 'Work' })} />
      </>,
      bridge,
      true,
      lang,
    );
    expect(screen.getByText(formatTime(AT, lang))).toBeTruthy();
    expect(screen.getByText(backupDate(AT, lang))).toBeTruthy();
    // The English clock's "PM" never reaches a Chinese or Japanese page.
    if (lang !== 'en') expect(document.body.textContent).not.toMatch(/\b[AP]M\b/);
  });
});
