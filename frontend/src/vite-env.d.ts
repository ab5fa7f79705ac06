/// <reference types="vite/client" />

interface ImportMetaEnv {
  /** The project's repository address shown on the About tab. */
  readonly VITE_PINNACOVE_REPOSITORY_URL?: string;
}
