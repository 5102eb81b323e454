// A mini-game whose file writes a kill must not lose or cut. Launch options:
// {"write": N} writes numbered records from N on without end: each turn
// writes a new file "record-N.txt" and replaces "latest.txt", both large
// enough that a write takes many system calls, and prints "stored file N"
// once both calls have returned. The test kills the player mid-way.
// {"read": C} prints which of the records 0 .. C-1 are missing or cut and
// whether "latest.txt" holds one whole record of at least C-1.
const print = (text) => console.log('game: ' + text);
const fsm = wx.getFileSystemManager();
const folder = wx.env.USER_DATA_PATH;
const kFiller = new Array(40001).join('record ');

function recordText(id) {
  return id + ' ' + kFiller;
}

// The id of a whole record's text, or -1 when the text is cut or foreign.
function idOf(text) {
  const space = text.indexOf(' ');
  if (space <= 0 || text.slice(space + 1) !== kFiller)
    return -1;
  return Number(text.slice(0, space));
}

function write(id) {
  fsm.writeFileSync(folder + '/record-' + id + '.txt', recordText(id), 'utf8');
  fsm.writeFileSync(folder + '/latest.txt', recordText(id), 'utf8');
  print('stored file ' + id);
  // One turn a frame keeps the game drawing while it writes.
  setTimeout(() => write(id + 1), 0);
}

function read(count) {
  const missing = [];
  for (let id = 0; id < count; ++id) {
    let text = '';
    try {
      text = fsm.readFileSync(folder + '/record-' + id + '.txt', 'utf8');
    } catch (error) {
    }
    if (idOf(text) !== id)
      missing.push(id);
  }
  print('missing files [' + missing.join(',') + ']');
  let latest = -1;
  try {
    latest = idOf(fsm.readFileSync(folder + '/latest.txt', 'utf8'));
  } catch (error) {
  }
  print('latest ' + (latest >= count - 1 ? 'whole' : 'lost ' + latest));
  print('end');
}

const launch = wx.getLaunchOptionsSync();
if (typeof launch.read === 'number')
  read(launch.read);
else
  write(typeof launch.write === 'number' ? launch.write : 0);
