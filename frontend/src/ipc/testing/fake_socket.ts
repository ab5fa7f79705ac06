// Test-only: an in-memory WebSocket stand-in and a client wired to it, so
// tests of the modules above the client see the exact frames on the wire.

import { IpcClient, type SocketLike } from "../client";

type Listener = (ev: { data: unknown }) => void;

export class FakeSocket implements SocketLike {
  readyState = 0;
  readonly sent: string[] = [];
  closeCalls = 0;
  private readonly listeners = new Map<string, Listener[]>();

  addEventListener(type: string, listener: Listener): void {
    const list = this.listeners.get(type) ?? [];
    list.push(listener);
    this.listeners.set(type, list);
  }

  send(data: string): void {
    if (this.readyState !== 1) throw new Error("InvalidStateError");
    this.sent.push(data);
  }

  close(): void {
    this.closeCalls++;
  }

  open(): void {
    this.readyState = 1;
    this.fire("open", { data: undefined });
  }
  serverClose(): void {
    this.readyState = 3;
    this.fire("close", { data: undefined });
  }
  /** A socket that fails: the browser reports an error, then the close. */
  fail(): void {
    this.readyState = 3;
    this.fire("error", { data: undefined });
    this.fire("close", { data: undefined });
  }
  /** A string is sent as it stands (for malformed frames); anything else as JSON. */
  deliver(frame: unknown): void {
    this.fire("message", { data: typeof frame === "string" ? frame : JSON.stringify(frame) });
  }
  deliverEvent(event: string, payload: unknown): void {
    this.deliver({ kind: "event", event, payload });
  }
  frames(): Array<Record<string, unknown>> {
    return this.sent.map((s) => JSON.parse(s) as Record<string, unknown>);
  }
  invokes(): Array<{ id: number; cmd: string; args: Record<string, unknown> }> {
    return this.frames()
      .filter((f) => f.kind === "invoke")
      .map((f) => ({ id: f.id as number, cmd: f.cmd as string, args: f.args as Record<string, unknown> }));
  }
  /** Answers the most recent invoke of `cmd`. */
  respond(cmd: string, value: unknown): void {
    const call = this.invokes().filter((f) => f.cmd === cmd).at(-1);
    if (call === undefined) throw new Error(`no invoke of ${cmd} was sent`);
    this.deliver({ kind: "response", id: call.id, ok: true, value });
  }
  private fire(type: string, ev: { data: unknown }): void {
    for (const l of this.listeners.get(type) ?? []) l(ev);
  }
}

export function connectedClient(): { client: IpcClient; socket: FakeSocket } {
  const socket = new FakeSocket();
  const client = new IpcClient(() => socket);
  return { client, socket };
}

// Lets promise callbacks run.
export const flush = () => new Promise<void>((r) => setTimeout(r, 0));
