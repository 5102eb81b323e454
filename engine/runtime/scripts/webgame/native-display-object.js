'use strict';
// `NativeDisplayObject`: the script side of one node of the native display
// list. Each setter appends the node's command to the display list's
// command buffer; the class functions write the commands of bitmap data and
// filters, which are records rather than nodes.

const native = require('./native');
const { stringBytes, stringWords } = require('./display-list-buffer');

// Text property indexes of command 151.
const TextProperty = {
  fontSize: 0, lineSpacing: 1, textColor: 2, width: 3, height: 4, fontFamily: 7, textAlign: 8, verticalAlign: 9,
  text: 10, bold: 11, italic: 12, wordWrap: 13, maxChars: 15, type: 16, strokeColor: 17, stroke: 18, scrollV: 19,
  multiline: 21, border: 22, borderColor: 23, background: 24, backgroundColor: 25, inputType: 26, textFlow: 27,
};

const kTextAligns = { left: 0, right: 1, center: 2, justify: 3, contentJustify: 4 };
const kVerticalAligns = { top: 0, bottom: 1, middle: 2, justify: 3, contentJustify: 4 };
const kFilterTypes = { colorTransform: 1, blur: 2, glow: 3, custom: 4 };
const kGradientScale = 819.2;

function flag(value) {
  return value ? 1 : 0;
}

// −1 for a style value the run leaves to the field.
function styleNumber(value) {
  return typeof value === 'number' ? value : -1;
}

function styleFlag(value) {
  return value === undefined || value === null ? -1 : flag(value);
}

function nodeId(node) {
  if (node === null || node === undefined)
    return -1;
  return typeof node === 'number' ? node : node.id;
}

// A rectangle given as an object {x, y, width, height} or as four numbers.
function rectValues(args, empty) {
  const first = args[0];
  if (first === null || first === undefined)
    return empty;
  if (typeof first === 'object')
    return [first.x, first.y, first.width, first.height];
  return [args[0], args[1], args[2], args[3]];
}

function bitmapDataId(data) {
  return data && typeof data.nativeId === 'number' ? data.nativeId : 0;
}

// The values of one filter uniform as the engine reads them, without their
// count: a number or boolean, the elements of an array, or the x, y, z and w
// members an object has.
function uniformValues(value) {
  if (typeof value === 'number' || typeof value === 'boolean')
    return [Number(value)];
  if (Array.isArray(value) || ArrayBuffer.isView(value))
    return Array.from(value, Number);
  if (value && typeof value === 'object')
    return ['x', 'y', 'z', 'w'].filter((key) => key in value).map((key) => Number(value[key]));
  return [];
}

function makeNativeDisplayObject(commandBuffer) {
  // Appends one command of at most `length` words, written by `fill`.
  function write(id, length, fill) {
    const buffer = commandBuffer();
    if (buffer.begin(id, length))
      fill(buffer);
  }

  function writeTextRuns(id, runs) {
    const encoded = (Array.isArray(runs) ? runs : []).map((run) => {
      const style = run && run.style;
      return {
        style,
        family: style ? stringBytes(style.fontFamily || '') : null,
        text: stringBytes(run && run.text !== undefined ? run.text : ''),
      };
    });
    let words = 1;
    for (const run of encoded)
      words += 1 + (run.style ? 7 + stringWords(run.family) : 0) + stringWords(run.text);
    write(151, 4 + words, (b) => {
      b.int(id).int(words).int(TextProperty.textFlow).int(encoded.length);
      for (const run of encoded) {
        const style = run.style;
        if (style) {
          b.int(1).int(styleNumber(style.textColor)).int(styleNumber(style.strokeColor)).float(styleNumber(style.size))
            .float(styleNumber(style.stroke)).int(styleFlag(style.bold)).int(styleFlag(style.italic))
            .int(flag(style.underline)).string(run.family);
        } else {
          b.int(0);
        }
        b.string(run.text);
      }
    });
  }

  function writeFilterData(filterId, type, vertexSource, fragmentSource, uniforms) {
    const vertex = stringBytes(vertexSource);
    const fragment = stringBytes(fragmentSource);
    const nameList = stringBytes(Object.keys(uniforms).map((name) => name + ' ').join(''));
    write(174, 3 + stringWords(vertex) + stringWords(fragment) + stringWords(nameList),
      (b) => b.int(filterId).int(type).string(vertex).string(fragment).string(nameList));
    const values = [];
    for (const name of Object.keys(uniforms)) {
      const own = uniformValues(uniforms[name]);
      values.push(own.length, ...own);
    }
    write(175, 4 + 2 * values.length, (b) => b.int(filterId).int(values.length).doubles(values));
  }

  // A custom filter's uniforms write their own update when the game sets
  // one of them later.
  function hookUniforms(filter, uniforms) {
    if (filter.$nrUniformsHooked === uniforms)
      return;
    filter.$nrUniformsHooked = uniforms;
    Object.keys(uniforms).forEach((name, slot) => {
      let value = uniforms[name];
      Object.defineProperty(uniforms, name, {
        configurable: true,
        enumerable: true,
        get: () => value,
        set(next) {
          value = next;
          const values = uniformValues(next);
          write(173, 5 + 2 * values.length,
            (b) => b.int(filter.$nativeFilterId).int(slot).int(values.length).doubles(values));
        },
      });
    });
  }

  class NativeDisplayObject {
    constructor(type) {
      this.type = type;
      this.nrNode = new native.NrNode(type);
      this.id = this.nrNode.nativeId;
      // A particle system tells its node when a timed emission has ended.
      this.nrNode.oncomplete = () => {
        if (typeof this.oncomplete === 'function')
          this.oncomplete();
      };
    }

    nodeInt(id, value) { write(id, 3, (b) => b.int(this.id).int(value)); }
    nodeFloat(id, value) { write(id, 3, (b) => b.int(this.id).float(value)); }
    nodeFloats(id, values) { write(id, 2 + values.length, (b) => b.int(this.id).floats(values)); }
    textInt(index, value) { write(151, 5, (b) => b.int(this.id).int(1).int(index).int(value)); }
    textFloat(index, value) { write(151, 5, (b) => b.int(this.id).int(1).int(index).float(value)); }
    textString(index, text) {
      const bytes = stringBytes(text);
      write(151, 4 + stringWords(bytes), (b) => b.int(this.id).int(stringWords(bytes)).int(index).string(bytes));
    }

    // Children and their order.
    addChildAt(child, index) { write(3, 4, (b) => b.int(this.id).int(nodeId(child)).int(index)); }
    removeChild(child) { this.nodeInt(2, nodeId(child)); }
    swapChild(index1, index2) { write(4, 4, (b) => b.int(this.id).int(index1).int(index2)); }
    setChildrenSortMode(mode) { this.nodeInt(5, mode === 'increaseY' ? 1 : mode === 'decreaseY' ? 2 : 0); }
    sortChildren() { write(177, 2, (b) => b.int(this.id)); }
    setSortableChildren(on) { this.nodeInt(178, flag(on)); }
    setZIndex(z) { this.nodeFloat(176, z); }

    // Transform and appearance.
    setX(value) { this.nodeFloat(101, value); }
    setY(value) { this.nodeFloat(102, value); }
    setRotation(value) { this.nodeFloat(103, value); }
    setScaleX(value) { this.nodeFloat(104, value); }
    setScaleY(value) { this.nodeFloat(105, value); }
    setSkewX(value) { this.nodeFloat(106, value); }
    setSkewY(value) { this.nodeFloat(107, value); }
    setAlpha(value) { this.nodeFloat(108, value); }
    setWidth(value) { this.nodeFloat(114, value); }
    setHeight(value) { this.nodeFloat(115, value); }
    setAnchorOffsetX(value) { this.nodeFloat(116, value); }
    setAnchorOffsetY(value) { this.nodeFloat(117, value); }
    setVisible(on) { this.nodeInt(118, flag(on)); }
    // A matrix {a, b, c, d, tx, ty} or its six numbers.
    setMatrix(a, b, c, d, tx, ty) {
      const values = a && typeof a === 'object' ? [a.a, a.b, a.c, a.d, a.tx, a.ty] : [a, b, c, d, tx, ty];
      this.nodeFloats(125, values);
    }
    setBlendMode(mode) { this.nodeInt(126, mode); }
    setTint(color) { this.nodeInt(179, color); }
    setMask(mask) { this.nodeInt(131, nodeId(mask)); }
    setMaskRect(...args) { this.nodeFloats(127, rectValues(args, [0, 0, 0, 0])); }
    setScrollRect(...args) { this.nodeFloats(128, rectValues(args, [0, 0, 0, 0])); }
    setCacheAsBitmap(on) { this.nodeInt(135, flag(on)); }
    setSmoothing(on) { this.nodeInt(180, flag(on)); }
    setIsTyping(on) { this.nodeInt(137, flag(on)); }

    // Filters: a blur goes as one record per axis whose blur is not 0.
    setFilters(filters) {
      const ids = [];
      for (const filter of Array.isArray(filters) ? filters : []) {
        if (!filter)
          continue;
        if (filter.type === 'blur') {
          if (filter.blurX)
            ids.push(filter.$nativeFilterId);
          if (filter.blurY)
            ids.push(filter.$nativeFilterIdY);
        } else {
          ids.push(filter.$nativeFilterId || 0);
        }
      }
      write(134, 3 + ids.length, (b) => {
        b.int(this.id).int(ids.length);
        ids.forEach((id) => b.int(id || 0));
      });
    }

    // Bitmaps and meshes.
    setTexture(data) { this.nodeInt(168, bitmapDataId(data)); }
    setBitmapFillMode(mode) { this.nodeInt(150, mode === 'repeat' ? 1 : mode === 'clip' ? 2 : 0); }
    // Null turns the nine-slice grid off.
    setScale9Grid(...args) { this.nodeFloats(124, rectValues(args, [0, 0, -1, -1])); }
    setBitmapDataToMesh(data) { this.nodeInt(169, bitmapDataId(data)); }
    // The vertices, the indices and the texture coordinates, all as floats.
    setDataToMesh(vertices, indices, uvs) {
      [[144, vertices], [146, indices], [145, uvs]].forEach(([id, list]) => {
        const values = list || [];
        write(id, 3 + values.length, (b) => b.int(this.id).int(values.length).floats(values));
      });
    }
    // Quads of ten floats each.
    setDataToBitmapNode(data, quads) {
      const values = quads || [];
      const count = Math.floor(values.length / 10);
      write(171, 4 + count * 10, (b) => {
        b.int(this.id).int(bitmapDataId(data)).int(count);
        for (let i = 0; i < count * 10; ++i)
          b.float(values[i]);
      });
    }

    // Particles. A configuration is a list of index, value pairs or an
    // object whose keys are the indexes.
    setBitmapDataToParticle(data) { this.nodeInt(170, bitmapDataId(data)); }
    setParticleConfig(config) { this.particleConfig(901, config); }
    setStartToParticle(config) { this.particleConfig(904, config); }
    setStopToParticle(clear) { this.nodeInt(903, flag(clear)); }
    setCustomData() {
      console.log('粒子库版本过低，在原生渲染加速中不能播放，请升级粒子库版本');
    }
    particleConfig(id, config) {
      let pairs = [];
      if (Array.isArray(config))
        pairs = config;
      else if (config && typeof config === 'object')
        Object.keys(config).forEach((key) => pairs.push(Number(key), config[key]));
      write(id, 3 + pairs.length, (b) => b.int(this.id).int(pairs.length).floats(pairs));
    }

    // Text.
    setFontSize(value) { this.textFloat(TextProperty.fontSize, value); }
    setLineSpacing(value) { this.textInt(TextProperty.lineSpacing, value); }
    setTextColor(color) { this.textInt(TextProperty.textColor, color); }
    setTextFieldWidth(value) { this.textFloat(TextProperty.width, Number.isNaN(value) ? -1 : value); }
    setTextFieldHeight(value) { this.textFloat(TextProperty.height, Number.isNaN(value) ? -1 : value); }
    setFontFamily(family) { this.textString(TextProperty.fontFamily, family); }
    setTextFlow(runs) { writeTextRuns(this.id, runs); }
    setTextAlign(align) { this.textInt(TextProperty.textAlign, kTextAligns[align] || 0); }
    setVerticalAlign(align) { this.textInt(TextProperty.verticalAlign, kVerticalAligns[align] || 0); }
    setText(text) { this.textString(TextProperty.text, text); }
    setBold(on) { this.textInt(TextProperty.bold, flag(on)); }
    setItalic(on) { this.textInt(TextProperty.italic, flag(on)); }
    setWordWrap(on) { this.textInt(TextProperty.wordWrap, flag(on)); }
    setMaxChars(value) { this.textInt(TextProperty.maxChars, value); }
    setType(type) { this.textInt(TextProperty.type, type === 'input' ? 1 : 0); }
    setStrokeColor(color) { this.textInt(TextProperty.strokeColor, color); }
    setStroke(value) { this.textFloat(TextProperty.stroke, value); }
    setScrollV(value) { this.textInt(TextProperty.scrollV, value); }
    setMultiline(on) { this.textInt(TextProperty.multiline, flag(on)); }
    setBorder(on) { this.textInt(TextProperty.border, flag(on)); }
    setBorderColor(color) { this.textInt(TextProperty.borderColor, color); }
    setBackground(on) { this.textInt(TextProperty.background, flag(on)); }
    setBackgroundColor(color) { this.textInt(TextProperty.backgroundColor, color); }
    setInputType(type) { this.textInt(TextProperty.inputType, type === 'tel' ? 1 : type === 'password' ? 2 : 0); }

    // Graphics.
    setBeginFill(color, alpha) { write(152, 4, (b) => b.int(this.id).int(color).float(alpha === undefined ? 1 : alpha)); }
    // Colours 0xRRGGBB with their alphas and ratios 0..255; the gradient
    // box's scale part is sent in the engine's units.
    setBeginGradientFill(type, colors, alphas, ratios, matrix) {
      const count = colors ? colors.length : 0;
      const m = matrix || { a: 1, b: 0, c: 0, d: 1, tx: 0, ty: 0 };
      write(153, 10 + 2 * count, (b) => {
        b.int(this.id).int(type === 'linear' ? 0 : 1).int(count);
        b.floats([m.a * kGradientScale, m.b * kGradientScale, m.c * kGradientScale, m.d * kGradientScale, m.tx, m.ty]);
        for (let i = 0; i < count; ++i)
          b.float(ratios[i] / 255).int((colors[i] << 8) | ((alphas[i] * 255) & 0xFF));
      });
    }
    setEndFill() { write(154, 2, (b) => b.int(this.id)); }
    setLineStyle(thickness, color, alpha) {
      write(155, 5, (b) => b.int(this.id).int(thickness).int(color).float(alpha === undefined ? 1 : alpha));
    }
    setDrawRect(x, y, width, height) { this.nodeFloats(156, [x, y, width, height]); }
    // Without an ellipse height the corners are round (the engine reads −1 as
    // the ellipse width).
    setDrawRoundRect(x, y, width, height, ellipseWidth, ellipseHeight) {
      this.nodeFloats(157, [x, y, width, height, ellipseWidth, ellipseHeight === undefined ? -1 : ellipseHeight]);
    }
    setDrawCircle(x, y, radius) { this.nodeFloats(158, [x, y, radius]); }
    setDrawEllipse(x, y, width, height) { this.nodeFloats(159, [x, y, width, height]); }
    setMoveTo(x, y) { this.nodeFloats(160, [x, y]); }
    setLineTo(x, y) { this.nodeFloats(161, [x, y]); }
    setCurveTo(cx, cy, x, y) { this.nodeFloats(162, [cx, cy, x, y]); }
    setCubicCurveTo(c1x, c1y, c2x, c2y, x, y) { this.nodeFloats(163, [c1x, c1y, c2x, c2y, x, y]); }
    setDrawArc(x, y, radius, start, end, anticlockwise) {
      write(164, 8, (b) => b.int(this.id).floats([x, y, radius, start, end]).int(flag(anticlockwise)));
    }
    setGraphicsClear() { write(165, 2, (b) => b.int(this.id)); }

    // Class functions: records that are not nodes.
    static createFilter(filter) {
      filter.$nativeFilter = new native.NativeFilter();
      filter.$nativeFilterId = filter.$nativeFilter.nativeId;
      if (filter.type === 'blur') {
        filter.$nativeFilterY = new native.NativeFilter();
        filter.$nativeFilterIdY = filter.$nativeFilterY.nativeId;
      }
      return filter.$nativeFilterId;
    }

    static setFilterPadding(filter, top, bottom, left, right) {
      write(136, 6, (b) => b.int(filter.$nativeFilterId).floats([top, bottom, left, right]));
    }

    // The filter's uniforms come from its `uniforms` object; a blur's two
    // records each keep the blur of their own axis.
    static setDataToFilter(filter) {
      const type = kFilterTypes[filter.type] || 0;
      const uniforms = filter.uniforms && typeof filter.uniforms === 'object' ? filter.uniforms : {};
      if (type === kFilterTypes.blur) {
        writeFilterData(filter.$nativeFilterId, type, '', '', { blur: { x: filter.blurX || 0, y: 0 } });
        writeFilterData(filter.$nativeFilterIdY, type, '', '', { blur: { x: 0, y: filter.blurY || 0 } });
        return;
      }
      if (type === kFilterTypes.custom) {
        writeFilterData(filter.$nativeFilterId, type, filter.vertexSrc, filter.fragmentSrc, uniforms);
        hookUniforms(filter, uniforms);
        return;
      }
      writeFilterData(filter.$nativeFilterId, type, '', '', uniforms);
    }

    // The source by its kind: none, an image, a render texture, compressed
    // texture data {data, width, height, level, internalFormat} or another
    // bitmap data (its alpha mask).
    static setSourceToNativeBitmapData(data, source) {
      const id = bitmapDataId(data);
      if (source === null || source === undefined) {
        write(166, 3, (b) => b.int(id).int(-1));
      } else if (source.$nrImageId !== undefined) {
        write(166, 4, (b) => b.int(id).int(0).int(source.$nrImageId));
      } else if (source.$nrRenderTextureId !== undefined) {
        write(166, 4, (b) => b.int(id).int(1).int(source.$nrRenderTextureId));
      } else if (typeof source.internalFormat === 'number') {
        // Commands written before must reach the record first.
        commandBuffer().flush();
        data.addCompressTextureData(source.data, source.width, source.height, source.level || 0, source.internalFormat);
      } else if (typeof source.nativeId === 'number') {
        write(166, 4, (b) => b.int(id).int(3).int(source.nativeId));
      }
    }

    // The eleven words of a node's texture frame: ten numbers, then whether
    // the region is turned.
    static setValuesToNativeBitmapData(node, values) {
      const list = values || [];
      write(167, 13, (b) => {
        b.int(nodeId(node));
        for (let i = 0; i < 10; ++i)
          b.float(list[i] || 0);
        b.int(list[10] ? 1 : 0);
      });
    }

    static disposeNativeBitmapData(data) { write(172, 2, (b) => b.int(bitmapDataId(data))); }
    static disposeTextData(node) { write(149, 2, (b) => b.int(nodeId(node))); }
    static disposeGraphicData(node) { write(148, 2, (b) => b.int(nodeId(node))); }
    static addCallBack() {}
  }

  return NativeDisplayObject;
}

module.exports = { makeNativeDisplayObject };
