// "aiChatSessions.json": the organising pane's earlier conversations, newest first.

import type { StoreGetter } from "../stores/keyValue";
import { storeFiles } from "../stores/storeFiles";
import type { ChatMessage } from "./organizeRun";

export const CHAT_SESSIONS_FILE = "aiChatSessions.json";
export const CHAT_SESSIONS_KEY = "sessions";
/** Older conversations beyond this many are dropped. */
export const MAX_CHAT_SESSIONS = 30;

export interface ChatSession {
  id: string;
  title: string;
  updatedAt: number;
  messages: ChatMessage[];
}

const defaultGetter: StoreGetter = () => storeFiles.get(CHAT_SESSIONS_FILE);

function normalizeMessage(value: unknown): ChatMessage | null {
  if (typeof value !== "object" || value === null) return null;
  const m = value as Record<string, unknown>;
  if ((m.role !== "user" && m.role !== "assistant") || typeof m.content !== "string") return null;
  const message: ChatMessage = { role: m.role, content: m.content };
  if (typeof m.version === "number" && m.version > 0) message.version = m.version;
  if (m.stopped === true) message.stopped = true;
  return message;
}

export function normalizeSessions(value: unknown): ChatSession[] {
  if (!Array.isArray(value)) return [];
  const out: ChatSession[] = [];
  for (const entry of value) {
    if (typeof entry !== "object" || entry === null) continue;
    const s = entry as Record<string, unknown>;
    if (typeof s.id !== "string" || s.id === "" || !Array.isArray(s.messages)) continue;
    const messages = s.messages.map(normalizeMessage).filter((m): m is ChatMessage => m !== null);
    out.push({
      id: s.id,
      title: typeof s.title === "string" ? s.title : "",
      updatedAt: typeof s.updatedAt === "number" ? s.updatedAt : 0,
      messages,
    });
  }
  return out.sort((a, b) => b.updatedAt - a.updatedAt).slice(0, MAX_CHAT_SESSIONS);
}

export function sessionTitle(messages: readonly ChatMessage[]): string {
  const first = messages.find((m) => m.role === "user")?.content.trim() ?? "";
  return first.length > 40 ? `${first.slice(0, 40)}…` : first;
}

export function versionCount(session: ChatSession): number {
  return session.messages.filter((m) => m.version !== undefined).length;
}

export async function loadChatSessions(getStore: StoreGetter = defaultGetter): Promise<ChatSession[]> {
  const store = await getStore();
  return normalizeSessions(await store.get<unknown>(CHAT_SESSIONS_KEY));
}

/** Puts the conversation first (replacing its older state) and saves the file. */
export async function saveChatSession(session: ChatSession, getStore: StoreGetter = defaultGetter): Promise<ChatSession[]> {
  const store = await getStore();
  const others = normalizeSessions(await store.get<unknown>(CHAT_SESSIONS_KEY)).filter((s) => s.id !== session.id);
  const clean = { ...session, messages: session.messages.filter((m) => !m.pending).map(({ pending: _pending, ...m }) => m) };
  const next = [clean, ...others].slice(0, MAX_CHAT_SESSIONS);
  await store.set(CHAT_SESSIONS_KEY, next);
  await store.save();
  return next;
}
