export { I18nProvider, useI18n, type I18nContextValue } from "./I18nProvider";
export { isLanguage, localeOf, t, type Language, type TranslateParams } from "./translate";
