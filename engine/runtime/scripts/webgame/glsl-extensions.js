'use strict';
// The GL's shader compiler takes an "#extension" line only before the first
// token that is not a preprocessor line, while browsers take one anywhere
// (engines write them inside an "#ifdef" below their declarations). Each
// such late line is copied up to just before the first token, inside copies
// of the conditional groups it stands in (so a line in "#if 0" stays
// skipped), and left empty where it was. A "#line" after the copies keeps
// every later line's number, which the compiler's log names, the page's.

const kDirective = /^#\s*([a-z]+)/;
const kOpens = new Set(['if', 'ifdef', 'ifndef']);
const kBranches = new Set(['elif', 'else']);

// The code of each line outside comments, and whether a block comment is
// still open at its end.
function scanLines(lines) {
  let inComment = false;
  return lines.map((line) => {
    let code = '';
    for (let at = 0; at < line.length;) {
      if (inComment) {
        const close = line.indexOf('*/', at);
        if (close < 0)
          break;
        inComment = false;
        code += ' ';
        at = close + 2;
        continue;
      }
      const open = line.indexOf('/*', at);
      const rest = open < 0 ? line.slice(at) : line.slice(at, open);
      const lineComment = rest.indexOf('//');
      if (lineComment >= 0) {
        code += rest.slice(0, lineComment);
        break;
      }
      code += rest;
      if (open < 0)
        break;
      inComment = true;
      at = open + 2;
    }
    return { code: code.trim(), commentOpen: inComment };
  });
}

// The source with its late "#extension" lines moved up, or the source itself
// when it has none.
function hoistExtensions(source) {
  if (typeof source !== 'string' || source.indexOf('extension') < 0)
    return source;
  const lines = source.split('\n');
  const groups = []; // per open conditional group, its directives up to now
  const hoisted = [];
  const moved = new Set();
  let seenToken = false;
  let insertAt = 0;
  scanLines(lines).forEach(({ code, commentOpen }, index) => {
    if (code !== '' && !code.startsWith('#')) {
      seenToken = true;
      return;
    }
    const match = kDirective.exec(code);
    const name = match ? match[1] : '';
    if (kOpens.has(name))
      groups.push([code]);
    else if (kBranches.has(name) && groups.length > 0)
      groups[groups.length - 1].push(code);
    else if (name === 'endif')
      groups.pop();
    else if (name === 'extension' && seenToken) {
      hoisted.push(...groups.flat(), code, ...groups.map(() => '#endif'));
      moved.add(index);
    }
    // The copies go where no group is open and no comment runs on.
    if (!seenToken && groups.length === 0 && !commentOpen)
      insertAt = index + 1;
  });
  if (hoisted.length === 0)
    return source;
  const kept = lines.map((line, index) => (moved.has(index) ? '' : line));
  kept.splice(insertAt, 0, ...hoisted, '#line ' + (insertAt + 1));
  return kept.join('\n');
}

module.exports = { hoistExtensions };
