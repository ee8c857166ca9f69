// Settings: `velmoractl run` and the opt-in per-profile commands, with the names they get.
import { useEffect, useState } from 'react';
import { CheckRow, KV, Section } from '../../components/ui/Controls';
import type { Preferences, ProfileCommands } from '../../lib/wire';
import { usePage, useT } from '../../lib/page';

export function ProfileCommandsSection({ preferences }: { preferences: Preferences }) {
  const page = usePage();
  const T = useT();
  const [info, setInfo] = useState<ProfileCommands | null>(null);
  const enabled = preferences.profileCommandsEnabled;

  // Asked again after every switch, since the back-end writes or removes the files then.
  useEffect(() => {
    let alive = true;
    page.bridge.invoke('list_profile_commands').then(
      (r) => {
        if (alive && r && typeof r === 'object' && Array.isArray(r.commands)) setInfo(r);
      },
      () => undefined,
    );
    return () => {
      alive = false;
    };
  }, [page, enabled]);

  const folder = info?.folder ?? '~/.local/bin';
  // Only the command itself is set as code, inside the sentence around it.
  const [before = '', after = ''] = T('terminalDescription').split('{command}');
  const hint = (
    <>
      {before}
      <code>{T('terminalCommand')}</code>
      {after}
    </>
  );
  return (
    <Section title={T('terminalTitle')} hint={hint}>
      <CheckRow
        checked={enabled}
        onChange={(v) => void page.setPreference('profileCommandsEnabled', v)}
        title={T('profileCommandsToggle')}
        detail={T('profileCommandsHelp').replace('{folder}', folder)}
      />
      {info && enabled && !info.folderOnPath ? <p className="hint">{T('profileCommandsNotOnPath').replace('{folder}', folder)}</p> : null}
      {info?.unavailable ? <p className="hint">{T('profileCommandsUnavailable').replace('{reason}', info.unavailable)}</p> : null}
      {/* The names are only worth showing while the commands exist. */}
      {info && enabled ? (
        <div className="kv-list" aria-label={T('profileCommandsToggle')}>
          {info.commands.length === 0 ? <p className="hint hint-faint">{T('profileCommandsNone')}</p> : null}
          {info.commands.map((c) => (
            <KV
              key={c.profileId}
              label={c.profileName}
              value={
                c.state === 'blocked' ? `${c.command} · ${T('profileCommandsBlocked').replace('{path}', c.blockedBy ?? c.path)}` : c.command
              }
            />
          ))}
        </div>
      ) : null}
    </Section>
  );
}
