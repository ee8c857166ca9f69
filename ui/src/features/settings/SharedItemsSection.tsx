// Settings: which items of the user's own setup the CLI profiles with "Use shared setup" link.
import { Section } from '../../components/ui/Controls';
import type { AppDescriptor, Preferences } from '../../lib/wire';
import { usePage, useT } from '../../lib/page';

/** The kind's chosen items: the preference's list, or every item when the kind is not named. */
export function chosenItems(preferences: Pick<Preferences, 'sharedItems'>, app: Pick<AppDescriptor, 'kind' | 'sharedItems'>): string[] {
  const all = app.sharedItems ?? [];
  const chosen = preferences.sharedItems?.[app.kind];
  return chosen ? all.filter((i) => chosen.includes(i)) : all;
}

export function SharedItemsSection({ preferences, apps }: { preferences: Preferences; apps: AppDescriptor[] }) {
  const page = usePage();
  const T = useT();
  const kinds = apps.filter((a) => (a.sharedItems ?? []).length > 0);
  if (kinds.length === 0) return null;

  const toggle = (app: AppDescriptor, item: string, on: boolean) => {
    const now = chosenItems(preferences, app);
    const next = on ? (app.sharedItems ?? []).filter((i) => i === item || now.includes(i)) : now.filter((i) => i !== item);
    // Every kind is sent with its full list, so a later default never changes a choice made here.
    const choice: Record<string, string[]> = {};
    for (const a of kinds) choice[a.kind] = a.kind === app.kind ? next : chosenItems(preferences, a);
    void page.setPreference('sharedItems', choice);
  };

  return (
    <Section title={T('sharedItemsTitle')} hint={T('sharedItemsHelp')}>
      {kinds.map((app) => {
        const chosen = chosenItems(preferences, app);
        return (
          <fieldset key={app.kind} className="shared-items">
            <legend className="field-caption">{app.displayName}</legend>
            {(app.sharedItems ?? []).map((item) => (
              <label key={item} className="shared-item">
                <input type="checkbox" checked={chosen.includes(item)} onChange={(e) => toggle(app, item, e.target.checked)} />
                <code>{item}</code>
              </label>
            ))}
          </fieldset>
        );
      })}
    </Section>
  );
}
