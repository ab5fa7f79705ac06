// The translation function and the module language. Texts are written in the
// code in their source language and looked up by that text; a text without an
// entry is shown as written.

import { EN_DICTIONARY } from "./en";
import { ZH_DICTIONARY } from "./zh";

export type Language = "zh" | "en";

export type TranslateParams = Record<string, string | number | boolean | null | undefined>;

const DICTIONARIES: Readonly<Record<Language, Readonly<Record<string, string>>>> = {
  zh: ZH_DICTIONARY,
  en: EN_DICTIONARY,
};

export function isLanguage(value: unknown): value is Language {
  return value === "zh" || value === "en";
}

export function localeOf(language: Language): string {
  return language === "zh" ? "zh-CN" : "en-US";
}

export function documentLangOf(language: Language): string {
  return language === "zh" ? "zh-CN" : "en";
}

// Code outside components (toasts raised from plain functions, confirmation
// texts) translates through this; the provider updates it before its children
// render.
let moduleLanguage: Language = "zh";

export function getModuleLanguage(): Language {
  return moduleLanguage;
}

export function setModuleLanguage(language: Language): void {
  moduleLanguage = language;
}

const PLACEHOLDER = /\{([A-Za-z0-9_]+)\}/g;

export function t(text: string, params?: TranslateParams, language: Language = moduleLanguage): string {
  const dictionary = DICTIONARIES[language];
  const translated = Object.prototype.hasOwnProperty.call(dictionary, text) ? dictionary[text]! : text;
  if (params === undefined) return translated;
  return translated.replace(PLACEHOLDER, (_, name: string) => {
    const value = Object.prototype.hasOwnProperty.call(params, name) ? params[name] : undefined;
    return value === undefined || value === null ? "" : String(value);
  });
}
