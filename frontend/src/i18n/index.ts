export { I18nProvider, LANGUAGE_CHANGED_EVENT, useI18n, type I18nContextValue } from "./I18nProvider";
export { isLanguage, localeOf, t, type Language, type TranslateParams } from "./translate";
