'use strict';
// Input and text-area elements over the engine's text input: focusing one
// opens a native edit box where the element shows on the screen (single-line
// for an input, multi-line for a text area), the player's typing comes back
// as the element's value and "input" events, and the end of the native edit
// blurs the element.

const native = require('./native');
const events = require('./events');
const style = require('./style');

const kSingleLine = 1;
const kMultiLine = 2;

// The element that has the focus, and the number of the last focus: the
// native side names each edit by it, so the end of an older edit does not
// blur a newer one.
let focused = null;
let focusNumber = 0;

function textInput() {
  const object = native.textInput;
  return object !== null && typeof object === 'object' ? object : null;
}

// The padding that counts for the box's height: of a blank-separated
// `padding`, the third value when there are three or more, else the first.
function paddingOf(elementStyle) {
  const text = elementStyle.padding === undefined || elementStyle.padding === null ? '' : String(elementStyle.padding);
  const values = text.split(' ').filter((value) => value.length > 0);
  const chosen = values.length >= 3 ? values[2] : values[0];
  const number = chosen === undefined ? NaN : Number(chosen.replace('px', ''));
  return Number.isNaN(number) ? 0 : number;
}

function pixelsOf(value) {
  const number = parseFloat(value === undefined || value === null ? '' : String(value));
  return Number.isNaN(number) ? 0 : number;
}

// The element's box on the screen: its position through its parents'
// styles, its scaled size, and its vertical alignment in its parent.
function screenBox(element) {
  const elementStyle = element.style;
  const position = style.screenPosition(element);
  const box = {
    x: position.x,
    y: position.y,
    w: elementStyle.numberOf('width') * position.scaleX,
    h: (elementStyle.numberOf('height') + paddingOf(elementStyle)) * position.scaleY,
    scaleX: position.scaleX,
  };
  const parent = element.parentNode;
  const parentStyle = parent && parent.style;
  const parentHeight = parentStyle ? parseFloat(parentStyle.height) || 0 : 0;
  const room = parentHeight * position.scaleY - box.h;
  const align = elementStyle.getVerticalAlignType();
  if (align === 2)
    box.y += room / 2;
  else if (align === 1)
    box.y += room;
  return box;
}

// The RGB part of the style's colour (packed as 0xRRGGBBAA).
function colorOf(element) {
  return (element.style.colorValue >>> 8) & 0xFFFFFF;
}

function textOf(element) {
  return element.$text === undefined ? '' : element.$text;
}

function focusElement(element, kind) {
  if (focused !== null)
    focused.blur();
  style.ensureStyle(element);
  focused = element;
  ++focusNumber;
  const box = screenBox(element);
  const elementStyle = element.style;
  const config = {
    inputType: element.type,
    text: textOf(element),
    maxLength: element.maxLength,
    x: box.x,
    y: box.y,
    w: box.w,
    h: box.h,
    font_size: pixelsOf(elementStyle.fontSize) * box.scaleX,
    font_color: colorOf(element),
    textAlign: elementStyle.textAlign,
    verticalAlign: elementStyle.verticalAlign,
  };
  const input = textInput();
  if (input)
    input.show(kind, focusNumber, JSON.stringify(config));
  events.dispatch(element, new events.Event('focus'));
}

function blurElement(element) {
  if (focused !== element)
    return;
  // Cleared first: hiding ends the native edit, which reports its end while
  // this runs.
  focused = null;
  const input = textInput();
  if (input)
    input.hide();
  events.dispatch(element, new events.Event('blur'));
}

// What the native edit reports: 1 the player changed the text, 2 the edit
// numbered `value` ended.
function onNotify(kind, value) {
  if (focused === null)
    return;
  if (kind === 1) {
    focused.$text = value === undefined || value === null ? '' : String(value);
    events.dispatch(focused, new events.Event('input'));
  } else if (kind === 2 && value === focusNumber) {
    focused.blur();
  }
}

function defineTextElement(Element, kind, verticalAlign) {
  if (!Element || !Element.prototype)
    return;
  const prototype = Element.prototype;
  events.defineMethods(prototype, {
    nativeDomInit() {
      style.ensureStyle(this);
      this.$text = '';
      this.$inputType = 'text';
      this.style.textAlign = 'left';
      this.style.verticalAlign = verticalAlign;
      this.maxLength = -1;
    },
    focus() {
      focusElement(this, kind);
    },
    blur() {
      blurElement(this);
    },
  });
  Object.defineProperties(prototype, {
    value: {
      configurable: true,
      get() {
        return textOf(this);
      },
      set(value) {
        this.$text = value === null ? '' : String(value);
        const input = textInput();
        if (focused === this && input)
          input.setText(this.$text, colorOf(this));
      },
    },
    // Takes effect at the next focus.
    type: {
      configurable: true,
      get() {
        return this.$inputType === undefined ? 'text' : this.$inputType;
      },
      set(value) {
        this.$inputType = String(value);
      },
    },
    maxLength: {
      configurable: true,
      get() {
        const text = this.getAttribute('maxlength');
        const number = text === null ? NaN : parseInt(text, 10);
        return Number.isNaN(number) ? -1 : number;
      },
      set(value) {
        const number = Math.trunc(Number(value));
        if (number >= 0)
          this.setAttribute('maxlength', String(number));
      },
    },
  });
}

function installInput(global) {
  const TextArea = global.HTMLTextAreaElement;
  defineTextElement(global.HTMLInputElement, kSingleLine, 'middle');
  defineTextElement(TextArea, kMultiLine, 'top');
  if (TextArea && TextArea.prototype) {
    // The style calls it when the height changes: a focused text area moves
    // and resizes its native box with it.
    events.defineMethods(TextArea.prototype, {
      onHeightChanged() {
        const input = textInput();
        if (focused !== this || !input)
          return;
        const box = screenBox(this);
        input.setBound(JSON.stringify({ y: box.y, height: box.h }));
      },
    });
  }
  const input = textInput();
  if (input)
    input.notify = onNotify;
}

module.exports = { installInput };
