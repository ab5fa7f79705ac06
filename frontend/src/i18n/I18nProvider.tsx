// Holds this window's interface language. The stored setting is the common
// truth; windows converge through the change event and a re-read on focus.

import { createContext, useCallback, useContext, useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { emit, getCurrentWindow, listen } from "../ipc";
import { LANGUAGE_CHANGED_EVENT } from "../ipc/events";
import { readSetting, writeSetting } from "../stores/settings";
import {
  documentLangOf,
  isLanguage,
  localeOf,
  setModuleLanguage,
  t as translate,
  type Language,
  type TranslateParams,
} from "./translate";

export interface I18nContextValue {
  language: Language;
  locale: string;
  ready: boolean;
  setLanguage: (language: Language) => Promise<void>;
  t: (text: string, params?: TranslateParams) => string;
}

const I18nContext = createContext<I18nContextValue | null>(null);

export function I18nProvider({ children }: { children: ReactNode }) {
  const [language, setLanguageState] = useState<Language>("zh");
  const [ready, setReady] = useState(false);
  const languageRef = useRef(language);
  languageRef.current = language;
  // Set during render so that plain functions called by children already
  // translate into this language.
  setModuleLanguage(language);

  const apply = useCallback((next: Language) => {
    if (next === languageRef.current) return;
    languageRef.current = next;
    setModuleLanguage(next);
    setLanguageState(next);
  }, []);

  // In the same commit as the translated text, so the document never shows one language
  // under the other's lang attribute (a passive effect can run frames later).
  useLayoutEffect(() => {
    document.documentElement.lang = documentLangOf(language);
  }, [language]);

  useEffect(() => {
    let disposed = false;
    readSetting("language")
      .then(
        (stored) => {
          if (!disposed) apply(stored);
        },
        (err: unknown) => console.error("Failed to load app language:", err),
      )
      .finally(() => {
        if (!disposed) setReady(true);
      });

    let unlisten: (() => void) | null = null;
    listen<{ language?: unknown } | null>(LANGUAGE_CHANGED_EVENT, (e) => {
      const next = e.payload?.language;
      if (isLanguage(next)) apply(next);
    }).then(
      (fn) => {
        if (disposed) fn();
        else unlisten = fn;
      },
      (err: unknown) => console.error("Failed to listen for language changes:", err),
    );

    const unfocus = getCurrentWindow().onFocusChanged((e) => {
      if (!e.payload.focused) return;
      readSetting("language").then(
        (stored) => {
          if (!disposed) apply(stored);
        },
        (err: unknown) => console.error("Failed to sync app language:", err),
      );
    });
    return () => {
      disposed = true;
      unlisten?.();
      unfocus();
    };
  }, [apply]);

  const setLanguage = useCallback(
    async (next: Language) => {
      apply(next);
      try {
        await writeSetting("language", next);
      } catch (err) {
        console.error("Failed to persist app language:", err);
      }
      try {
        await emit(LANGUAGE_CHANGED_EVENT, { language: next });
      } catch (err) {
        console.error("Failed to broadcast app language change:", err);
      }
    },
    [apply],
  );

  const value = useMemo<I18nContextValue>(
    () => ({
      language,
      locale: localeOf(language),
      ready,
      setLanguage,
      t: (text, params) => translate(text, params, language),
    }),
    [language, ready, setLanguage],
  );

  if (!ready) return null;
  return <I18nContext.Provider value={value}>{children}</I18nContext.Provider>;
}

export function useI18n(): I18nContextValue {
  const value = useContext(I18nContext);
  if (value === null) throw new Error("useI18n must be used within an I18nProvider");
  return value;
}
