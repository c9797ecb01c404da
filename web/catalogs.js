// The browser's JSON and XML parsers standing in for simdjson and expat in
// the page's import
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
  const parsers = {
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

  // QuakeML, parsed whole by the browser's XML parser in place of expat. A
  // text becomes one line an event of eventParameters, its fields
  // separated by \x1f: type, preferredOriginID, preferredMagnitudeID,
  // creationInfo/creationTime, publicID, catalog:eventsource followed by
  // catalog:eventid, its origins and its magnitudes. Origins are separated
  // by \x1d, each id, time, latitude, longitude separated by \x1c;
  // magnitudes likewise, each id and mag. The first line: q a QuakeML
  // document, j... XML with another root element (its name), b... broken XML.
  const GS = '\x1d', FS = '\x1c';
  const clean = (text) => text.replace(/[\x1c-\x1f]/g, ' ');
  const children = (node, name) => [...node.children].filter((c) => c.localName === name);
  const child = (node, name) => children(node, name)[0];
  // Only the element's own text, as the native reader keeps it.
  const own = (node) => (node ? clean([...node.childNodes].filter((n) => n.nodeType === 3 || n.nodeType === 4)
    .map((n) => n.data).join('')) : '');
  const value = (node, name) => {
    const quantity = child(node, name);
    return own(quantity && child(quantity, 'value'));
  };
  const attr = (node, local) => {
    for (const a of node.attributes) if (a.localName === local && (local === 'publicID' || a.namespaceURI)) return a.value;
    return '';
  };
  parsers.parseQuakeMl = (text) => {
    const doc = new DOMParser().parseFromString(text, 'application/xml');
    const error = doc.getElementsByTagName('parsererror')[0];
    if (error) return 'b' + clean(error.textContent.replace(/\s+/g, ' ').trim()).slice(0, 200);
    const root = doc.documentElement;
    if (root.localName !== 'quakeml') return 'j' + root.localName;
    const lines = ['q'];
    for (const params of children(root, 'eventParameters')) {
      for (const e of children(params, 'event')) {
        const source = attr(e, 'eventsource'), id = attr(e, 'eventid');
        const origins = children(e, 'origin').map((o) => [clean(attr(o, 'publicID')), value(o, 'time'),
          value(o, 'latitude'), value(o, 'longitude')].join(FS));
        const magnitudes = children(e, 'magnitude').map((m) => [clean(attr(m, 'publicID')), value(m, 'mag')].join(FS));
        const creation = child(e, 'creationInfo');
        lines.push([own(child(e, 'type')), own(child(e, 'preferredOriginID')), own(child(e, 'preferredMagnitudeID')),
          own(creation && child(creation, 'creationTime')), clean(attr(e, 'publicID')),
          source && id ? clean(source + id) : '', origins.join(GS), magnitudes.join(GS)].join(US));
      }
    }
    return lines.join(RS);
  };
  return parsers;
})();
