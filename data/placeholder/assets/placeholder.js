// Placeholder page: proves the bridge round trip and shows the events it receives.
const bridge = window.webkit?.messageHandlers?.velmora;

async function invoke(cmd, args = {}) {
  const reply = await bridge.postMessage({ cmd, args });
  if (reply && 'err' in reply) throw new Error(reply.err);
  return reply.ok;
}

function show(list, items) {
  list.replaceChildren(...items.map((text) => {
    const li = document.createElement('li');
    li.textContent = text;
    return li;
  }));
}

async function refresh() {
  const list = document.getElementById('profiles');
  try {
    const profiles = await invoke('list_profiles');
    show(list, profiles.length ? profiles.map((p) => `${p.name} (${p.appKind})`) : ['No profiles yet']);
  } catch (e) {
    show(list, [`Error: ${e.message}`]);
  }
}

window.__velmoraEvent = ({ event, payload }) => {
  const li = document.createElement('li');
  li.textContent = `${event} ${JSON.stringify(payload)}`;
  document.getElementById('events').append(li);
  refresh();
};

refresh();
