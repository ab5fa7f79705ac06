import { describe, expect, it, vi } from "vitest";
import { IpcClient, createAnswerFetcher, type AnswerFetcher } from "./client";
import { FakeSocket } from "./testing/fake_socket";

// Large answers that the back end holds for the page to fetch.

function setup(fetchAnswer?: AnswerFetcher) {
  const socket = new FakeSocket();
  const client = new IpcClient(() => socket, fetchAnswer);
  return { client, socket };
}

const ANSWER_ID = "0123456789abcdef0123456789abcdef";

describe("IpcClient with an answer fetcher", () => {
  it("offers to fetch, resolves a held answer with the fetched value and inline answers directly", async () => {
    const fetchAnswer = vi.fn<AnswerFetcher>(async () => [{ id: "a" }]);
    const { client, socket } = setup(fetchAnswer);
    const big = client.invoke("get_icons", { iconSize: 48 });
    const small = client.invoke("get_layout_payload", { key: "k" });
    socket.open();
    const [bigCall, smallCall] = socket.frames();
    expect(bigCall).toEqual({ kind: "invoke", id: bigCall!.id, cmd: "get_icons", args: { iconSize: 48 }, fetchLarge: true });
    expect(smallCall!.fetchLarge).toBe(true);

    socket.deliver({ kind: "response", id: bigCall!.id, ok: true, fetch: ANSWER_ID });
    socket.deliver({ kind: "response", id: smallCall!.id, ok: true, value: "[1]" });
    await expect(big).resolves.toEqual([{ id: "a" }]);
    await expect(small).resolves.toBe("[1]");
    expect(fetchAnswer.mock.calls).toEqual([[ANSWER_ID]]);
  });

  it("fails the call with the command and the cause when the fetch fails, and never hangs on a closed socket", async () => {
    let failFetch: (err: Error) => void = () => {};
    const { client, socket } = setup(() => new Promise((_, reject) => (failFetch = reject)));
    const call = client.invoke("get_icons", { iconSize: 48 });
    socket.open();
    socket.deliver({ kind: "response", id: socket.frames()[0]!.id, ok: true, fetch: ANSWER_ID });
    // The socket closing mid-fetch leaves the call to the fetch, which settles it.
    socket.serverClose();
    failFetch(new Error("HTTP 404"));
    await expect(call).rejects.toThrow("IPC: failed to fetch the answer to get_icons: HTTP 404");
  });

  it.each([
    ["a client without a fetcher", undefined, ANSWER_ID],
    ["an id that is not text", vi.fn<AnswerFetcher>(), 7],
    ["an empty id", vi.fn<AnswerFetcher>(), ""],
  ])("refuses a held answer for %s", async (_name, fetchAnswer, answerId) => {
    const { client, socket } = setup(fetchAnswer);
    const call = client.invoke("get_icons");
    socket.open();
    socket.deliver({ kind: "response", id: socket.frames()[0]!.id, ok: true, fetch: answerId });
    await expect(call).rejects.toThrow("IPC: the answer to get_icons could not be read");
    if (fetchAnswer !== undefined) expect(fetchAnswer).not.toHaveBeenCalled();
  });

  it("sends calls without the offer when it has no fetcher", () => {
    const { client, socket } = setup();
    void client.invoke("get_icons");
    socket.open();
    expect(socket.frames()[0]).not.toHaveProperty("fetchLarge");
  });
});

describe("createAnswerFetcher", () => {
  const page = { pathname: "/w/tok3n/index.html" };

  it("fetches from the page's own window path, keeps nothing in the cache and parses the body", async () => {
    const fetchFn = vi.fn<typeof fetch>(async () => new Response('[{"name":"图标"}]', { status: 200 }));
    await expect(createAnswerFetcher(page, fetchFn)(ANSWER_ID)).resolves.toEqual([{ name: "图标" }]);
    const [address, init] = fetchFn.mock.calls[0]!;
    expect(address).toBe(`/w/tok3n/answers/${ANSWER_ID}`);
    expect(init).toMatchObject({ cache: "no-store", credentials: "same-origin", redirect: "error" });
  });

  it.each([
    ["a refused fetch", async () => new Response("Not found", { status: 404 }), "HTTP 404"],
    ["a body that is not JSON", async () => new Response("[1,", { status: 200 }), "the answer is not valid JSON"],
    ["a network failure", async () => Promise.reject(new TypeError("Failed to fetch")), "Failed to fetch"],
  ])("rejects %s", async (_name, fetchFn, message) => {
    await expect(createAnswerFetcher(page, fetchFn as typeof fetch)(ANSWER_ID)).rejects.toThrow(message);
  });

  it("gives up on a fetch that does not complete", async () => {
    const fetchFn = vi.fn<typeof fetch>(
      (_input, init) =>
        new Promise((_, reject) => init!.signal!.addEventListener("abort", () => reject(new DOMException("aborted")))),
    );
    await expect(createAnswerFetcher(page, fetchFn, 20)(ANSWER_ID)).rejects.toThrow("no answer within 20 ms");
  });

  it.each([
    ["a malformed id", page, "../index.html", "the answer id is malformed"],
    ["a page outside a window path", { pathname: "/index.html" }, ANSWER_ID, "has no /w/<token>/ prefix"],
  ])("refuses %s without fetching", async (_name, loc, answerId, message) => {
    const fetchFn = vi.fn<typeof fetch>();
    await expect(createAnswerFetcher(loc, fetchFn)(answerId)).rejects.toThrow(message);
    expect(fetchFn).not.toHaveBeenCalled();
  });
});
