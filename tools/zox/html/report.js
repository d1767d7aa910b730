// The table of all reported diagnostics: read from the page's data blocks, filtered, sorted and shown a page at a
// time. Texts are put into the page as text nodes only. When a baseline was compared, the diagnostics absent now
// (from their own data block) follow the reported ones as rows of their own, and every row has a baseline state.
(function () {
  'use strict';
  var started = performance.now();
  var meta = JSON.parse(document.getElementById('zox-meta').textContent);
  // Baseline states: the names of meta.baselines ('new', 'unchanged', 'absent'), only when a baseline was compared.
  var baselines = meta.baselines || [];
  var absentBlock = document.getElementById('zox-absent');
  var absent = absentBlock ? JSON.parse(absentBlock.textContent) : [];
  var n = meta.reported + absent.length;
  var fileOf = new Int32Array(n), lineOf = new Int32Array(n), columnOf = new Int32Array(n);
  var ruleOf = new Int32Array(n), stateOf = new Int8Array(n), baselineOf = new Int8Array(n);
  var count = 0;
  var blocks = document.querySelectorAll('script.zox-rows');
  for (var b = 0; b < blocks.length; b++) {
    var rows = JSON.parse(blocks[b].textContent);
    for (var r = 0; r < rows.length && count < meta.reported; r++, count++) {
      var row = rows[r];
      fileOf[count] = row[0]; lineOf[count] = row[1]; columnOf[count] = row[2];
      ruleOf[count] = row[3]; stateOf[count] = row[4]; baselineOf[count] = row.length > 5 ? row[5] : -1;
    }
  }
  // Rows from index `reported` on are absent diagnostics: [file, line, column, rule, linked, severity, message]. They
  // have no state of the current run (-1) and no place in the file sections.
  var reported = count, absentState = baselines.indexOf('absent');
  for (var a = 0; a < absent.length; a++, count++) {
    var gone = absent[a];
    fileOf[count] = gone[0]; lineOf[count] = gone[1]; columnOf[count] = gone[2];
    ruleOf[count] = gone[3]; stateOf[count] = -1; baselineOf[count] = absentState;
  }
  n = count;
  var parsed = performance.now();

  // Ranks that order files, rules and levels as they sort.
  function ranks(length, compare) {
    var order = [];
    for (var i = 0; i < length; i++) order.push(i);
    order.sort(compare);
    var rank = new Int32Array(length);
    for (var k = 0; k < length; k++) rank[order[k]] = k;
    return rank;
  }
  function byText(list, get) {
    return function (a, b) { var x = get(list[a]), y = get(list[b]); return x < y ? -1 : x > y ? 1 : a - b; };
  }
  var fileRank = ranks(meta.files.length, byText(meta.files, function (f) { return f; }));
  var ruleRank = ranks(meta.rules.length, byText(meta.rules, function (r) { return r[0]; }));
  var levelRank = ranks(meta.rules.length, function (a, b) {
    return (meta.rules[b][2] - meta.rules[a][2]) || (meta.rules[a][1] < meta.rules[b][1] ? -1 : meta.rules[a][1] > meta.rules[b][1] ? 1 : 0);
  });
  var keys = {
    file: function (i) { return fileRank[fileOf[i]]; },
    line: function (i) { return i; },  // report order: file path, line, column
    rule: function (i) { return ruleRank[ruleOf[i]]; },
    level: function (i) { return levelRank[ruleOf[i]]; },
    state: function (i) { return stateOf[i]; },
    baseline: function (i) { return baselineOf[i]; }
  };

  var form = document.getElementById('filters');
  var controls = form.elements;
  var table = document.getElementById('diagnostics');
  var body = table.tBodies[0];
  var status = document.getElementById('status');
  var pager = document.getElementById('pages');
  var view = { file: '', rule: '', level: '', state: '', baseline: '', sort: 'line', descending: false, page: 0,
               size: 100 };
  var shown = new Uint32Array(0);

  function option(select, value, label) {
    var o = document.createElement('option');
    o.value = value;
    o.textContent = label;
    select.appendChild(o);
  }
  var ruleCounts = new Int32Array(meta.rules.length), levelCounts = {}, stateCounts = new Int32Array(meta.states.length);
  var baselineCounts = new Int32Array(baselines.length);
  for (var i = 0; i < n; i++) {
    ruleCounts[ruleOf[i]]++;
    if (stateOf[i] >= 0) stateCounts[stateOf[i]]++;
    if (baselineOf[i] >= 0) baselineCounts[baselineOf[i]]++;
  }
  var rulesByRank = [];
  for (var ru = 0; ru < meta.rules.length; ru++) {
    rulesByRank[ruleRank[ru]] = ru;
    levelCounts[meta.rules[ru][1]] = (levelCounts[meta.rules[ru][1]] || 0) + ruleCounts[ru];
  }
  rulesByRank.forEach(function (ru) {
    if (ruleCounts[ru]) option(controls.rule, meta.rules[ru][0], meta.rules[ru][0] + ' (' + ruleCounts[ru] + ')');
  });
  var levelsByRank = [];
  for (var lv = 0; lv < meta.rules.length; lv++) levelsByRank[levelRank[lv]] = meta.rules[lv][1];
  levelsByRank.forEach(function (name) {
    if (levelCounts[name]) { option(controls.level, name, name + ' (' + levelCounts[name] + ')'); levelCounts[name] = 0; }
  });
  meta.states.forEach(function (name, s) { if (stateCounts[s]) option(controls.state, name, name + ' (' + stateCounts[s] + ')'); });
  if (controls.baseline) {
    baselines.forEach(function (name, s) {
      if (baselineCounts[s]) option(controls.baseline, name, name + ' (' + baselineCounts[s] + ')');
    });
  }

  function filterAndSort() {
    var needle = view.file.toLowerCase();
    var fileOk = meta.files.map(function (f) { return f.toLowerCase().indexOf(needle) >= 0; });
    var ruleOk = meta.rules.map(function (rule) {
      return (!view.rule || rule[0] === view.rule) && (!view.level || rule[1] === view.level);
    });
    // -1: no filter (absent rows have no state, so a state filter leaves them out).
    var state = view.state ? meta.states.indexOf(view.state) : -1;
    var baseline = view.baseline ? baselines.indexOf(view.baseline) : -1;
    var picked = new Uint32Array(n), m = 0;
    for (var i = 0; i < n; i++) {
      if (fileOk[fileOf[i]] && ruleOk[ruleOf[i]] && (state < 0 || stateOf[i] === state) &&
          (baseline < 0 || baselineOf[i] === baseline)) {
        picked[m++] = i;
      }
    }
    picked = picked.subarray(0, m);
    var key = keys[view.sort] || keys.line, sign = view.descending ? -1 : 1;
    if (view.sort !== 'line' || view.descending) {
      var k = new Int32Array(n);
      for (var j = 0; j < m; j++) k[picked[j]] = key(picked[j]);
      picked.sort(function (a, b) { return (k[a] - k[b]) * sign || a - b; });
    }
    shown = picked;
  }

  function cell(tr, text, href) {
    var td = document.createElement('td');
    if (href) {
      var a = document.createElement('a');
      a.href = href;
      a.textContent = text;
      td.appendChild(a);
    } else {
      td.textContent = text;
    }
    tr.appendChild(td);
  }
  function messageOf(i) {
    if (i >= reported) return absent[i - reported][6];
    var element = document.getElementById('d' + i);
    var message = element && element.querySelector('.msg');
    return message ? message.textContent : '';
  }

  function render() {
    var pages = Math.max(1, Math.ceil(shown.length / view.size));
    view.page = Math.min(Math.max(0, view.page), pages - 1);
    var first = view.page * view.size, last = Math.min(shown.length, first + view.size);
    var rows = document.createDocumentFragment();
    for (var p = first; p < last; p++) {
      var i = shown[p], rule = meta.rules[ruleOf[i]], gone = i >= reported ? absent[i - reported] : null;
      var tr = document.createElement('tr');
      if (gone) {
        // As the baseline recorded it; the file's section only when the file has one, no line to link to.
        tr.className = 'sev-' + gone[5] + ' absent';
        cell(tr, meta.files[fileOf[i]], gone[4] ? '#f' + fileOf[i] : '');
        cell(tr, String(lineOf[i]));
      } else {
        tr.className = 'sev-' + rule[3] + (stateOf[i] ? ' dim' : '');
        cell(tr, meta.files[fileOf[i]], '#f' + fileOf[i]);
        cell(tr, String(lineOf[i]), '#d' + i);
      }
      cell(tr, String(columnOf[i]));
      cell(tr, rule[0]);
      cell(tr, rule[1]);
      cell(tr, gone ? '' : meta.states[stateOf[i]]);
      if (baselines.length) cell(tr, baselineOf[i] >= 0 ? baselines[baselineOf[i]] : '');
      cell(tr, messageOf(i));
      rows.appendChild(tr);
    }
    body.replaceChildren(rows);
    status.textContent = shown.length === n ? n + ' diagnostics' : shown.length + ' of ' + n + ' diagnostics';
    if (shown.length) status.textContent += ', showing ' + (first + 1) + '\u2013' + last;
    status.dataset.count = shown.length;
    pager.querySelector('span').textContent = 'page ' + (view.page + 1) + ' of ' + pages;
    pager.querySelector('[data-step="-1"]').disabled = view.page === 0;
    pager.querySelector('[data-step="1"]').disabled = view.page >= pages - 1;
    var heads = table.tHead.rows[0].cells;
    for (var h = 0; h < heads.length; h++) {
      var key = heads[h].dataset.key;
      if (key === view.sort) heads[h].setAttribute('aria-sort', view.descending ? 'descending' : 'ascending');
      else if (key) heads[h].setAttribute('aria-sort', 'none');
    }
  }

  function update(refilter) {
    var t0 = performance.now();
    if (refilter) filterAndSort();
    var t1 = performance.now();
    render();
    table.dataset.filterMs = (t1 - t0).toFixed(1);
    table.dataset.renderMs = (performance.now() - t1).toFixed(1);
  }

  // The initial view from the query string.
  var query = new URLSearchParams(location.search);
  ['file', 'rule', 'level', 'state'].forEach(function (name) { if (query.has(name)) view[name] = query.get(name); });
  if (controls.baseline && query.has('baseline')) view.baseline = query.get('baseline');
  if (query.has('sort')) {
    var sort = query.get('sort');
    view.descending = sort.charAt(0) === '-';
    view.sort = view.descending ? sort.slice(1) : sort;
  }
  if (query.has('size')) view.size = Math.max(1, parseInt(query.get('size'), 10) || 100);
  if (query.has('page')) view.page = Math.max(0, (parseInt(query.get('page'), 10) || 1) - 1);
  controls.file.value = view.file;
  controls.rule.value = view.rule;
  controls.level.value = view.level;
  controls.state.value = view.state;
  if (controls.baseline) controls.baseline.value = view.baseline;
  var sizes = controls.size;
  if (!Array.prototype.some.call(sizes.options, function (o) { return o.value === String(view.size); })) {
    option(sizes, String(view.size), String(view.size));
  }
  sizes.value = String(view.size);

  var typing = 0;
  form.addEventListener('input', function (event) {
    var target = event.target;
    if (target.name === 'size') { view.size = parseInt(target.value, 10); view.page = 0; update(false); return; }
    view[target.name] = target.value;
    view.page = 0;
    clearTimeout(typing);
    typing = setTimeout(function () { update(true); }, target.name === 'file' ? 150 : 0);
  });
  form.addEventListener('submit', function (event) { event.preventDefault(); });
  table.tHead.addEventListener('click', function (event) {
    var key = event.target.dataset && event.target.dataset.key;
    if (!key) return;
    view.descending = view.sort === key ? !view.descending : false;
    view.sort = key;
    view.page = 0;
    update(true);
  });
  pager.addEventListener('click', function (event) {
    var step = event.target.dataset && event.target.dataset.step;
    if (!step) return;
    view.page += parseInt(step, 10);
    update(false);
  });

  form.hidden = false;
  status.hidden = false;
  table.hidden = false;
  pager.hidden = false;
  update(true);
  table.dataset.parseMs = (parsed - started).toFixed(1);
  table.dataset.readyMs = (performance.now() - started).toFixed(1);
  table.dataset.loadedMs = performance.now().toFixed(1);
})();
