// The bench's status page: one tile per port, the summary and the phones handled, kept
// live by the bench's events over a WebSocket. Read-only: the page sends nothing but
// its token. Every text from the bench is set as text (textContent), never as markup.
'use strict';

// The words of the page.
const TEXTS = {
  title: 'Bench status',
  titleOf: (name) => `Bench ${name}`,
  siteTitle: 'Site status',
  benchOf: (host, label) => (label ? `${host} · ${label}` : host),
  heartbeat: (age) => `last heard ${age} ago`,
  noPorts: 'No phone yet',
  download: (kind) => kind.toUpperCase(),
  noRevisions: (mac) => `No revision of ${mac} in the history.`,
  notAnswered: (error) => `The site did not answer: ${error}`,
  noDifferences: 'The two revisions hold the same settings.',
  securityChanged: 'changed (security setting)',
  entry: (change) => `phone book entry ${change}`,
  connecting: 'Connecting to the bench…',
  lost: 'Connection to the bench lost: reconnecting…',
  tokenAsked: 'This bench asks for its token.',
  tokenRefused: 'The bench refused that token.',
  port: (n) => `Port ${n}`,
  states: {
    idle: 'Waiting',
    working: 'Working',
    done: 'Done',
    failed: 'Failed',
    attention: 'Not in inventory',
  },
  noPhone: 'No phone yet',
  group: 'Group',
  firmware: 'Firmware',
  last: 'Last phone',
  failedAt: (step) => `Failed at ${step}`,
  settings: 'Settings',
  figures: {
    done: 'Done',
    failed: 'Failed',
    skipped: 'Skipped',
    not_in_inventory: 'Not in inventory',
    phones_per_hour: 'Phones per hour',
    median_ms: 'Median per phone',
    to_do: 'Still to do',
    eta_seconds: 'Time left',
  },
  none: '–',
};

const RECONNECT_FIRST_MS = 500;
const RECONNECT_MAX_MS = 4000;
const SILENCE_MS = 15000;  // the bench sends its summary every 5 s
const LOG_ROWS = 200;

const state = {
  socket: null,
  token: sessionStorage.getItem('mivo-bench-token') || '',
  tokenSent: false,
  retryMs: RECONNECT_FIRST_MS,
  lastMessage: 0,
  tiles: new Map(),  // port number: {element, parts, stepSince}
  siteTiles: [],     // the tiles of a site's benches
  benches: [],       // a site's benches: {node, since}
};

// A bench not heard of for this long is shown as silent.
const SILENT_BENCH_SECONDS = 60;

function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

function seconds(totalSeconds) {
  const s = Math.max(0, Math.floor(totalSeconds));
  if (s < 60) return `${s} s`;
  if (s < 3600) return `${Math.floor(s / 60)} min ${s % 60} s`;
  return `${Math.floor(s / 3600)} h ${Math.floor((s % 3600) / 60)} min`;
}

// A time left at a glance: "45 s", "12 min", "1:09 h".
function timeLeft(totalSeconds) {
  const s = Math.max(0, Math.floor(totalSeconds));
  if (s < 60) return `${s} s`;
  if (s < 3600) return `${Math.floor(s / 60)} min`;
  const minutes = Math.floor((s % 3600) / 60);
  return `${Math.floor(s / 3600)}:${String(minutes).padStart(2, '0')} h`;
}

function milliseconds(ms) {
  return ms < 60000 ? `${(ms / 1000).toFixed(1)} s` : seconds(ms / 1000);
}

function clock(time) {
  // "2026-01-01T12:34:56Z": the local time of day.
  const when = new Date(time);
  return Number.isNaN(when.getTime()) ? time : when.toLocaleTimeString();
}

function dateAndClock(time) {
  const when = new Date(time);
  return Number.isNaN(when.getTime()) ? time : when.toLocaleString();
}

// --- Connection ---------------------------------------------------------------------

function showConnection(text) {
  const note = document.getElementById('connection');
  note.textContent = text || '';
  note.hidden = !text;
  document.body.classList.toggle('offline', Boolean(text));
}

function connect() {
  const scheme = location.protocol === 'https:' ? 'wss://' : 'ws://';
  const socket = new WebSocket(`${scheme}${location.host}/api/v1/events`);
  state.socket = socket;
  socket.onopen = () => {
    state.lastMessage = Date.now();
    socket.send(JSON.stringify({token: state.token}));
    state.tokenSent = true;
  };
  socket.onmessage = (message) => {
    state.lastMessage = Date.now();
    state.retryMs = RECONNECT_FIRST_MS;
    let event;
    try {
      event = JSON.parse(message.data);
    } catch (error) {
      return;
    }
    if (event.format !== 1) return;
    showConnection('');
    handle(event);
  };
  socket.onclose = (closed) => {
    if (state.socket !== socket) return;
    state.socket = null;
    if (closed.code === 1008 && closed.reason === 'token') {
      askToken(state.token ? TEXTS.tokenRefused : TEXTS.tokenAsked);
      return;
    }
    showConnection(TEXTS.lost);
    setTimeout(connect, state.retryMs);
    state.retryMs = Math.min(state.retryMs * 2, RECONNECT_MAX_MS);
  };
}

function watchSilence() {
  const socket = state.socket;
  if (socket && socket.readyState === WebSocket.OPEN &&
      Date.now() - state.lastMessage > SILENCE_MS) {
    socket.close();
  }
}

function askToken(note) {
  const form = document.getElementById('token-form');
  document.getElementById('token-note').textContent = note;
  form.hidden = false;
  showConnection('');
  document.getElementById('token').focus();
}

function onTokenForm(submitted) {
  submitted.preventDefault();
  const input = document.getElementById('token');
  state.token = input.value.trim();
  input.value = '';
  sessionStorage.setItem('mivo-bench-token', state.token);
  document.getElementById('token-form').hidden = true;
  showConnection(TEXTS.connecting);
  connect();
}

// --- Events -------------------------------------------------------------------------

function handle(event) {
  switch (event.type) {
    case 'snapshot':
      showBench(event.bench);
      for (const port of [...state.tiles.keys()]) {
        if (!event.ports.some((tile) => tile.port === port)) removeTile(port);
      }
      for (const tile of event.ports) showTile(tile);
      document.getElementById('log-rows').replaceChildren();
      for (const row of event.phones) addLogRow(row);
      showSummary(event.summary);
      break;
    case 'port':
      showTile(event.port);
      if (event.phone) addLogRow(event.phone);
      showSummary(event.summary);
      break;
    case 'port-removed':
      removeTile(event.port);
      showSummary(event.summary);
      break;
    case 'summary':
      showSummary(event.summary);
      break;
    case 'site':
      showSite(event);
      break;
    default:
      break;
  }
}

function showBench(bench) {
  const title = bench && bench.name ? TEXTS.titleOf(bench.name) : TEXTS.title;
  document.getElementById('title').textContent = title;
  document.title = title;
}

// --- Tiles --------------------------------------------------------------------------

function makeTile(port) {
  const parts = {};
  const tile = element('article', 'tile');
  tile.dataset.port = String(port);
  const head = element('header', 'tile-head');
  parts.port = head.appendChild(element('span', 'tile-port', TEXTS.port(port)));
  parts.badge = head.appendChild(element('span', 'tile-badge'));
  tile.appendChild(head);
  parts.label = tile.appendChild(element('div', 'tile-label'));
  parts.mac = tile.appendChild(element('div', 'tile-mac'));
  const meta = tile.appendChild(element('div', 'tile-meta'));
  parts.group = meta.appendChild(element('span', 'tile-group'));
  parts.firmware = meta.appendChild(element('span', 'tile-firmware'));
  const step = tile.appendChild(element('div', 'tile-step'));
  parts.step = step.appendChild(element('span', 'tile-step-name'));
  parts.progress = step.appendChild(element('span', 'tile-progress'));
  parts.seconds = step.appendChild(element('span', 'tile-seconds'));
  parts.bar = tile.appendChild(element('progress', 'tile-bar'));
  parts.bar.max = 100;
  parts.failure = tile.appendChild(element('div', 'tile-failure'));
  parts.last = tile.appendChild(element('div', 'tile-last'));
  return {element: tile, parts, stepSince: 0};
}

function showTile(tile) {
  let entry = state.tiles.get(tile.port);
  if (!entry) {
    entry = makeTile(tile.port);
    state.tiles.set(tile.port, entry);
    const tiles = document.getElementById('tiles');
    const after = [...tiles.children].find((node) => Number(node.dataset.port) > tile.port);
    tiles.insertBefore(entry.element, after || null);
  }
  fillTile(entry, tile);
}

function fillTile(entry, tile) {
  const {element: node, parts} = entry;
  node.className = `tile state-${tile.state}`;
  node.setAttribute('aria-label', `${TEXTS.port(tile.port)}: ${TEXTS.states[tile.state] || ''}`);
  parts.label.textContent = tile.label;
  parts.badge.textContent = TEXTS.states[tile.state] || tile.state;
  parts.mac.textContent = tile.mac || TEXTS.noPhone;
  parts.group.textContent = tile.group ? `${TEXTS.group} ${tile.group}` : '';
  parts.firmware.textContent = tile.firmware ? `${TEXTS.firmware} ${tile.firmware}` : '';

  const working = tile.state === 'working';
  parts.step.textContent = working ? tile.step : '';
  parts.progress.textContent = working && tile.progress !== null ? `${tile.progress} %` : '';
  entry.stepSince = Date.now() - tile.step_seconds * 1000;
  entry.working = working;
  parts.seconds.textContent = working ? seconds(tile.step_seconds) : '';
  parts.bar.hidden = !working;
  if (working && tile.progress !== null) {
    parts.bar.value = tile.progress;
  } else {
    parts.bar.removeAttribute('value');
  }

  const last = tile.last;
  const failed = last && last.result === 'failed';
  parts.failure.hidden = !(failed && !working);
  parts.failure.replaceChildren();
  if (failed) {
    parts.failure.appendChild(element('div', 'failure-step', TEXTS.failedAt(last.step)));
    parts.failure.appendChild(element('div', 'failure-error', last.error));
    if (last.settings.length > 0) {
      parts.failure.appendChild(
          element('div', 'failure-settings', `${TEXTS.settings}: ${last.settings.join(', ')}`));
    }
  }
  parts.last.textContent = last && working ?
      `${TEXTS.last}: ${last.mac} ${last.result}${last.step ? ` (${last.step})` : ''}` :
      last ? `${last.result} · ${milliseconds(last.duration_ms)} · ${clock(last.time)}` : '';
}

function removeTile(port) {
  const entry = state.tiles.get(port);
  if (!entry) return;
  entry.element.remove();
  state.tiles.delete(port);
}

function tickSeconds() {
  const now = Date.now();
  for (const entry of [...state.tiles.values(), ...state.siteTiles]) {
    if (entry.working) entry.parts.seconds.textContent = seconds((now - entry.stepSince) / 1000);
  }
  for (const bench of state.benches) showAge(bench, now);
}

// --- A site: a group of tiles per bench ---------------------------------------------

function showAge(bench, now) {
  const age = (now - bench.since) / 1000;
  bench.age.textContent = TEXTS.heartbeat(seconds(age));
  bench.node.classList.toggle('bench-silent', age > SILENT_BENCH_SECONDS);
}

function showSite(event) {
  document.body.classList.add('site');
  document.getElementById('title').textContent = TEXTS.siteTitle;
  document.title = TEXTS.siteTitle;
  const now = Date.now();
  state.siteTiles = [];
  state.benches = [];
  const groups = [];
  for (const bench of event.benches) {
    const group = element('section', 'bench');
    group.dataset.bench = String(bench.id);
    const head = group.appendChild(element('header', 'bench-head'));
    head.appendChild(element('h2', 'bench-name', TEXTS.benchOf(bench.host, bench.label)));
    const entry = {node: group, age: head.appendChild(element('span', 'bench-age')),
                   since: now - bench.heartbeat_age_seconds * 1000};
    state.benches.push(entry);
    showAge(entry, now);
    const tiles = group.appendChild(element('div', 'tiles'));
    if (bench.ports.length === 0) tiles.appendChild(element('p', 'bench-empty', TEXTS.noPorts));
    for (const tile of bench.ports) {
      const made = makeTile(tile.port);
      fillTile(made, tile);
      tiles.appendChild(made.element);
      state.siteTiles.push(made);
    }
    groups.push(group);
  }
  document.getElementById('tiles').replaceChildren(...groups);
  showSummary(event.summary);
  for (const part of document.querySelectorAll('.site-part')) part.hidden = false;
  showRuns();
}

// --- A site: its runs and a phone's revisions, asked of the API ---------------------

async function api(path) {
  const headers = state.token ? {Authorization: `Bearer ${state.token}`} : {};
  const answer = await fetch(path, {headers, cache: 'no-store'});
  if (!answer.ok) {
    const failure = await answer.json().catch(() => ({}));
    throw new Error(failure.error || String(answer.status));
  }
  return answer;
}

async function showRuns() {
  let runs;
  try {
    runs = (await (await api('/api/v1/runs')).json()).runs;
  } catch (error) {
    return;  // the tiles say whether the site is there
  }
  const rows = document.getElementById('run-rows');
  rows.replaceChildren();
  for (const run of runs.slice().reverse()) {
    const line = element('tr');
    for (const text of [String(run.id), dateAndClock(run.started),
                        run.ended ? dateAndClock(run.ended) : '',
                        String(run.phones)]) {
      line.appendChild(element('td', '', text));
    }
    const links = line.appendChild(element('td'));
    for (const kind of ['csv', 'json']) {
      const button = links.appendChild(element('button', 'report', TEXTS.download(kind)));
      button.type = 'button';
      button.dataset.run = String(run.id);
      button.addEventListener('click', () => downloadReport(run.id, kind));
    }
    rows.appendChild(line);
  }
}

async function downloadReport(run, kind) {
  const answer = await api(`/api/v1/runs/${run}/report.${kind}`);
  const link = element('a');
  link.href = URL.createObjectURL(await answer.blob());
  link.download = `run-${run}.${kind}`;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

async function onPhoneForm(submitted) {
  submitted.preventDefault();
  const mac = document.getElementById('phone-mac').value.trim();
  const note = document.getElementById('phone-note');
  const table = document.getElementById('revisions');
  const rows = document.getElementById('revision-rows');
  rows.replaceChildren();
  document.getElementById('differences').replaceChildren();
  table.hidden = true;
  document.getElementById('compare').hidden = true;
  let found;
  try {
    found = await (await api(`/api/v1/phones/${encodeURIComponent(mac)}/revisions`)).json();
  } catch (error) {
    note.textContent = TEXTS.notAnswered(error.message);
    return;
  }
  state.phone = found.mac;
  note.textContent = found.revisions.length === 0 ? TEXTS.noRevisions(found.mac) : found.mac;
  const count = found.revisions.length;
  for (const revision of found.revisions) {
    const line = element('tr');
    for (const side of ['from', 'to']) {
      const cell = line.appendChild(element('td'));
      const choice = cell.appendChild(element('input'));
      choice.type = 'radio';
      choice.name = side;
      choice.value = String(revision.number);
      choice.checked = revision.number === (side === 'from' ? Math.max(1, count - 1) : count);
    }
    for (const text of [String(revision.number), dateAndClock(revision.time), revision.operation,
                        revision.result, revision.host, revision.firmware]) {
      line.appendChild(element('td', '', text));
    }
    rows.appendChild(line);
  }
  table.hidden = count === 0;
  document.getElementById('compare').hidden = count < 2;
}

async function onCompare() {
  const from = document.querySelector('input[name="from"]:checked');
  const to = document.querySelector('input[name="to"]:checked');
  const list = document.getElementById('differences');
  list.replaceChildren();
  if (!from || !to || !state.phone) return;
  let diff;
  try {
    diff = await (await api(`/api/v1/phones/${encodeURIComponent(state.phone)}/diff/` +
                            `${from.value}/${to.value}`)).json();
  } catch (error) {
    list.appendChild(element('li', '', TEXTS.notAnswered(error.message)));
    return;
  }
  for (const change of diff.settings) {
    const text = change.security ? `${change.name}: ${TEXTS.securityChanged}` :
                                   `${change.name}: ${change.old} → ${change.new}`;
    list.appendChild(element('li', change.lowers_security ? 'lowers' : '', text));
  }
  for (const entry of diff.phone_book) {
    const named = (entry.new || entry.old || {}).name || '';
    list.appendChild(element('li', '', `${TEXTS.entry(entry.change)}: ${named}`));
  }
  if (list.children.length === 0) list.appendChild(element('li', '', TEXTS.noDifferences));
}

// --- Summary and log ----------------------------------------------------------------

function figureText(name, value) {
  if (value === null || value === undefined) return TEXTS.none;
  if (name === 'median_ms') return milliseconds(value);
  if (name === 'eta_seconds') return timeLeft(value);
  return String(value);
}

function showSummary(summary) {
  const box = document.getElementById('summary');
  for (const [name, label] of Object.entries(TEXTS.figures)) {
    let figure = box.querySelector(`[data-figure="${name}"]`);
    if (!figure) {
      figure = element('div', `figure figure-${name}`);
      figure.dataset.figure = name;
      figure.appendChild(element('span', 'figure-value'));
      figure.appendChild(element('span', 'figure-name', label));
      box.appendChild(figure);
    }
    figure.querySelector('.figure-value').textContent = figureText(name, summary[name]);
  }
  box.querySelector('[data-figure="to_do"] .figure-name').textContent =
      summary.inventory > 0 ? `${TEXTS.figures.to_do} (of ${summary.inventory})` :
                              TEXTS.figures.to_do;
}

function addLogRow(row) {
  const rows = document.getElementById('log-rows');
  const line = element('tr', `result-${row.result.replace(/[^a-z]+/g, '-')}`);
  for (const text of [clock(row.time), String(row.port), row.mac, row.group, row.result,
                      row.step, row.error, milliseconds(row.duration_ms)]) {
    line.appendChild(element('td', '', text));
  }
  rows.insertBefore(line, rows.firstChild);
  while (rows.children.length > LOG_ROWS) rows.lastChild.remove();
}

document.getElementById('token-form').addEventListener('submit', onTokenForm);
document.getElementById('phone-form').addEventListener('submit', onPhoneForm);
document.getElementById('compare').addEventListener('click', onCompare);
showConnection(TEXTS.connecting);
connect();
setInterval(tickSeconds, 1000);
setInterval(watchSilence, 2000);
