// The page's own texts (the loading line, the update banner, the notices around the canvas, the
// privacy page) in the player's language, from the game's string tables (lang/CODE.json, the
// game's data/lang/). The language is picked as the game picks it: the player's choice, which the
// game leaves in localStorage (src/web/page.cpp) since its own store cannot be read before it
// starts; else the browser's languages; else English.
//
// English is the page's HTML itself, so until a table arrives, or where it lacks a text, the
// page reads English. An element whose text is translated carries data-t: its English text (the
// key), taken from the element the first time; in an element marked data-t-each, so does every
// element inside that holds only text.

// The languages the site carries (the game's LANGUAGE screen offers the same).
const kCodes = ["en", "es", "de"];
const kChoiceKey = "digsite-language";

// "es-ES", "de_AT" -> "es", "de", as the game reads a locale.
const codeOf = (locale) => (/^[A-Za-z]+/.exec(locale || "") || [""])[0].toLowerCase();

function pick() {
  let chosen = null;
  try { chosen = localStorage.getItem(kChoiceKey); } catch (e) {}
  if (kCodes.includes(chosen)) return chosen;
  const list = navigator.languages && navigator.languages.length ? navigator.languages
             : [navigator.language || ""];
  for (const locale of list) {
    const code = codeOf(locale);
    if (kCodes.includes(code)) return code;
  }
  return "en";
}

// A table's text for `key` with its slots filled ({0}, {1}... in the key's {n}/{s} order), or
// English with the values in place where there is none.
function fill(table, key, values) {
  let text = table && Object.hasOwn(table, key) ? table[key] : null;
  if (text && typeof text === "object") text = values.length && values[0] === "1" ? text.one : text.other;
  if (typeof text === "string" && text) return text.replace(/\{(\d)\}/g, (m, i) => values[i] ?? m);
  let i = 0;
  return key.replace(/\{[ns]\}/g, (m) => values[i++] ?? m);
}

class PageText {
  constructor() {
    this.code = "en";
    this.table = null;  // the texts of this.code, null in English or until they arrive
    this.turns = 0;     // switches asked for: only the latest one applies
    this.missing = new Set();  // texts the table lacks, told once
    this.ready = this.use(pick());
  }

  // The page's text for `english` (a table's key) as the player reads it now.
  t(english, ...values) {
    if (this.table && !Object.hasOwn(this.table, english) && !this.missing.has(english)) {
      this.missing.add(english);
      console.warn(`warning\tthe page's text "${english}" has no ${this.code} translation; it stays English`);
    }
    return fill(this.table, english, values.map(String));
  }

  // Shows `english` in `el`, in the player's language, now and at every change of language.
  say(el, english, ...values) {
    if (!el) return;
    el.dataset.t = english;
    el.dataset.tValues = JSON.stringify(values.map(String));
    el.textContent = this.t(english, ...values);
  }

  // Every marked element of the document in the current language.
  apply() {
    document.documentElement.lang = this.code;
    const marked = [...document.querySelectorAll("[data-t]")];
    // Inside data-t-each (a page of text), every element that holds only text.
    for (const el of document.querySelectorAll("[data-t-each] *"))
      if (!el.children.length && el.dataset.t === undefined && el.textContent.trim()) marked.push(el);
    for (const el of marked) {
      if (!el.dataset.t) el.dataset.t = el.textContent.replace(/\s+/g, " ").trim();
      const values = el.dataset.tValues ? JSON.parse(el.dataset.tValues) : [];
      el.textContent = this.t(el.dataset.t, ...values);
    }
  }

  // Switches to `code` once its table has arrived; a table that does not come leaves English.
  async use(code) {
    if (!kCodes.includes(code)) code = "en";
    const turn = ++this.turns;
    let table = null;
    if (code !== "en") {
      try {
        const res = await fetch(`lang/${code}.json`);
        if (!res.ok) throw new Error(`HTTP ${res.status}`);
        table = (await res.json()).texts || null;
      } catch (e) {
        console.warn(`warning\tthe page's ${code} texts did not load (${e}); they stay English`);
        code = "en";
      }
    }
    if (turn !== this.turns) return this.code;  // a later choice is on its way
    this.code = code;
    this.table = table;
    if (document.readyState === "loading")
      await new Promise((r) => document.addEventListener("DOMContentLoaded", r, { once: true }));
    this.apply();
    return code;
  }

  // The game's word on the player's choice: a code, or "" to follow the browser.
  chosen(code) {
    try {
      if (code) localStorage.setItem(kChoiceKey, code);
      else localStorage.removeItem(kChoiceKey);
    } catch (e) {}
    const next = pick();
    if (next !== this.code) this.ready = this.use(next);
  }
}

export const pageText = new PageText();
// For the game's own calls into the page (EM_JS in src/web/).
globalThis.digsitePageText = pageText;
