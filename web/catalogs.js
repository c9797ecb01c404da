// The browser's JSON parser standing in for simdjson in the page's import
// (web_catalogs.cpp turns what it finds into events by the native rules).
// A GeoJSON text becomes one line a feature, its values each tagged by a
// first character: m missing, n null, s a string, d a number's own digits,
// o anything else. A feature line: its kind (f an object, x not one), then
// geometry (m, n, o, or g with the two first coordinates), properties (m, o,
// or p with time, updated, ids, mag, type), id; fields are separated by
// \x1f, features by \x1e. The first line says what the text is: c a
// collection, 1 one Feature, j... JSON that is neither, b... broken JSON
// with the browser's message.
'use strict';

const quavisCatalogs = (() => {
  const US = '\x1f', RS = '\x1e';
  const isNumber = (v) => v !== null && typeof v === 'object' && v[kRaw] !== undefined;
  const kRaw = Symbol('digits');
  const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v) && !isNumber(v);
  const tag = (v) => {
    if (v === undefined) return 'm';
    if (v === null) return 'n';
    if (typeof v === 'string') return 's' + v.replace(/[\x1d-\x1f]/g, ' ');
    if (isNumber(v)) return 'd' + v[kRaw];
    return 'o';
  };
  const feature = (f) => {
    if (!isObject(f)) return 'x';
    let geometry = 'm';
    if ('geometry' in f) {
      const g = f.geometry;
      if (g === null) geometry = 'n';
      else if (!isObject(g)) geometry = 'o';
      else if (!Array.isArray(g.coordinates)) geometry = ['g', 'm', 'm'].join(US);
      else geometry = ['g', tag(g.coordinates[0]), tag(g.coordinates[1])].join(US);
    }
    let properties = 'm';
    if ('properties' in f) {
      const p = f.properties;
      properties = isObject(p)
        ? ['p', tag(p.time), tag(p.updated), tag(p.ids), tag(p.mag), tag(p.type)].join(US) : 'o';
    }
    return ['f', geometry, properties, tag(f.id)].join(US);
  };
  return {
    parseGeoJson(text) {
      if (text.charCodeAt(0) === 0xfeff) text = text.slice(1);
      let doc;
      try {
        // Numbers keep their digits, so that a value reads to the same
        // single-precision number as in the native build.
        doc = JSON.parse(text, (key, value, context) => {
          if (typeof value !== 'number') return value;
          return { [kRaw]: context && context.source !== undefined ? context.source : String(value) };
        });
      } catch (e) {
        return 'b' + String(e.message).split('\n')[0];
      }
      if (!isObject(doc)) return 'jnot an object';
      if (doc.type === 'Feature') return ['1', feature(doc)].join(RS);
      if (doc.type !== 'FeatureCollection' || !('features' in doc)) return 'jnot a collection';
      if (!Array.isArray(doc.features)) return 'bthe features are not a list';
      return ['c', ...doc.features.map(feature)].join(RS);
    },
  };
})();
