// A mini-game that sends wx.request with methods beyond GET and POST to the
// stand-in server's echo, which answers with the method it received and the
// body; one request has a method that is not a token, and one is aborted
// (twice) as soon as it is made. Once the others have ended and some frames
// more have passed (time for a late answer of the aborted one to arrive), it
// prints what each request heard, in order, as "game: ..." lines and asks
// to exit.

const server = wx.getLaunchOptionsSync().server;
const print = (text) => console.log('game: ' + text);

const heard = [];
// One for each request still running, and one until all are sent.
let pending = 1;

function ended() {
  pending -= 1;
  if (pending === 0)
    afterFrames(30, report);
}

function send(label, method, path, data) {
  const seen = [];
  heard.push([label, seen]);
  pending += 1;
  return wx.request({
    url: server + path,
    method,
    data,
    header: { 'Content-Type': 'text/plain' },
    dataType: 'text',
    success: (result) => seen.push('success ' + result.statusCode + ' ' + result.header['X-Echo-Method'] + ' ' + result.data),
    fail: (result) => seen.push('fail ' + result.errMsg),
    complete: () => {
      seen.push('complete');
      ended();
    },
  });
}

function afterFrames(count, then) {
  if (count === 0)
    then();
  else
    requestAnimationFrame(() => afterFrames(count - 1, then));
}

function report() {
  for (const [label, seen] of heard)
    print(label + ': ' + seen.join(' | '));
  print('done');
  wx.exitMiniProgram({});
}

const aborted = send('aborted', 'POST', '/echo/aborted', 'late');
aborted.abort();
aborted.abort();
send('delete', 'DELETE', '/echo/delete', 'id=4');
send('patch', 'PATCH', '/echo/patch', '{"hp":3}');
send('options', 'OPTIONS', '/echo/options', 'probe');
// The standard names go out in upper case, any other as written.
send('lower delete', 'delete', '/echo/lower', 'gone');
send('custom', 'Frob', '/echo/custom', 'frobbed');
send('bad', 'GE T', '/echo/bad', 'never');
ended();
