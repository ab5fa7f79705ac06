// "aiConfig.json": the model-provider settings of the assistant. The settings
// tab writes them; the organising panel, the dialog and the chat read them and
// turn them into the `config` argument of the assistant's commands. The store
// plug-in keeps `api_key` encrypted in the file and hands pages the clear text.

import type { StoreGetter } from "../stores/keyValue";
import { storeFiles } from "../stores/storeFiles";

export const AI_CONFIG_FILE = "aiConfig.json";
export const AI_CONFIG_KEY = "config";

export type AiProvider = "openai" | "anthropic";
export type AiCompatibleProtocol = "responses" | "chat-completions";
export type AiReasoningEffort = "none" | "low" | "medium" | "high";

export interface AiSettings {
  provider: AiProvider;
  compatibleProtocol: AiCompatibleProtocol;
  reasoningEffort: AiReasoningEffort;
  baseUrl: string;
  apiKey: string;
  /** The names the user listed, in order, without blanks or repeats. */
  models: string[];
  /** The one the assistant uses; one of `models` whenever there are any. */
  model: string;
  customPrompt: string;
}

/** The command argument `config` as the back end reads it. */
export interface AiCommandConfig {
  provider: AiProvider;
  base_url: string;
  api_key: string;
  model: string;
  custom_prompt?: string;
  compatible_protocol: AiCompatibleProtocol;
  reasoning_effort: AiReasoningEffort;
}

export const DEFAULT_AI_SETTINGS: AiSettings = {
  provider: "openai",
  compatibleProtocol: "responses",
  reasoningEffort: "none",
  baseUrl: "",
  apiKey: "",
  models: [],
  model: "",
  customPrompt: "",
};

const PROVIDERS: readonly AiProvider[] = ["openai", "anthropic"];
const PROTOCOLS: readonly AiCompatibleProtocol[] = ["responses", "chat-completions"];
const EFFORTS: readonly AiReasoningEffort[] = ["none", "low", "medium", "high"];

function oneOf<T extends string>(value: unknown, allowed: readonly T[], fallback: T): T {
  return typeof value === "string" && (allowed as readonly string[]).includes(value) ? (value as T) : fallback;
}

function text(value: unknown): string {
  return typeof value === "string" ? value : "";
}

/** Splits the model field at commas and line breaks; keeps the first of repeated names. */
export function parseModelList(value: string): string[] {
  const seen = new Set<string>();
  const models: string[] = [];
  for (const part of value.split(/[,，\n\r]+/)) {
    const name = part.trim();
    if (name !== "" && !seen.has(name)) {
      seen.add(name);
      models.push(name);
    }
  }
  return models;
}

/** Reads a stored value leniently: anything missing or malformed takes its default. */
export function normalizeAiSettings(value: unknown): AiSettings {
  if (typeof value !== "object" || value === null || Array.isArray(value)) return { ...DEFAULT_AI_SETTINGS, models: [] };
  const stored = value as Record<string, unknown>;
  const provider = stored.provider === "openai-compatible" ? "openai" : oneOf(stored.provider, PROVIDERS, "openai");
  const models = Array.isArray(stored.models)
    ? parseModelList(stored.models.filter((m): m is string => typeof m === "string").join("\n"))
    : [];
  const chosen = text(stored.model).trim();
  if (chosen !== "" && !models.includes(chosen)) models.unshift(chosen);
  return {
    provider,
    compatibleProtocol: oneOf(stored.compatible_protocol, PROTOCOLS, "responses"),
    reasoningEffort: oneOf(stored.reasoning_effort, EFFORTS, "none"),
    baseUrl: text(stored.base_url),
    apiKey: text(stored.api_key),
    models,
    model: chosen !== "" ? chosen : (models[0] ?? ""),
    customPrompt: text(stored.custom_prompt),
  };
}

/** The stored form: snake_case like the command argument, plus the model list. */
export function serializeAiSettings(settings: AiSettings): Record<string, unknown> {
  return {
    provider: settings.provider,
    base_url: settings.baseUrl.trim(),
    api_key: settings.apiKey.trim(),
    model: settings.model.trim(),
    models: settings.models,
    custom_prompt: settings.customPrompt,
    compatible_protocol: settings.compatibleProtocol,
    reasoning_effort: settings.reasoningEffort,
  };
}

export function toCommandConfig(settings: AiSettings, model: string = settings.model): AiCommandConfig {
  const config: AiCommandConfig = {
    provider: settings.provider,
    base_url: settings.baseUrl.trim(),
    api_key: settings.apiKey.trim(),
    model: model.trim(),
    compatible_protocol: settings.compatibleProtocol,
    reasoning_effort: settings.reasoningEffort,
  };
  if (settings.customPrompt.trim() !== "") config.custom_prompt = settings.customPrompt.trim();
  return config;
}

export type AiSettingsProblem = "incomplete" | "badScheme";

/** Why the settings cannot reach a model, or null when they can. */
export function aiSettingsProblem(settings: AiSettings): AiSettingsProblem | null {
  if (settings.baseUrl.trim() === "" || settings.apiKey.trim() === "" || settings.model.trim() === "") return "incomplete";
  if (!/^https?:\/\//i.test(settings.baseUrl.trim())) return "badScheme";
  return null;
}

const defaultGetter: StoreGetter = () => storeFiles.get(AI_CONFIG_FILE);

/** Fails when the store cannot be read; a missing or malformed value reads as the defaults. */
export async function loadAiSettings(getStore: StoreGetter = defaultGetter): Promise<AiSettings> {
  const store = await getStore();
  return normalizeAiSettings(await store.get<unknown>(AI_CONFIG_KEY));
}

/** Stores the settings and saves the file at once. */
export async function saveAiSettings(settings: AiSettings, getStore: StoreGetter = defaultGetter): Promise<void> {
  const store = await getStore();
  await store.set(AI_CONFIG_KEY, serializeAiSettings(settings));
  await store.save();
}
