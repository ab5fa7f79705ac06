import { describe, expect, it } from "vitest";
import { PictureAddresses, type BlobAddresses } from "./pictureAddress";

/** Blob addresses numbered in creation order, with the blobs they stand for and those let go. */
function fakeAddresses() {
  const blobs = new Map<string, Blob>();
  const revoked: string[] = [];
  const addresses: BlobAddresses = {
    create: (blob) => {
      const address = `blob:test/${blobs.size + 1}`;
      blobs.set(address, blob);
      return address;
    },
    revoke: (address) => void revoked.push(address),
  };
  return { addresses, blobs, revoked };
}

const PNG = "data:image/png;base64,iVBORw0KGgo="; // the 8 bytes of a PNG signature

describe("PictureAddresses", () => {
  it("gives a base64 data address one blob address holding its decoded bytes and type", async () => {
    const fake = fakeAddresses();
    const pictures = new PictureAddresses(fake.addresses);
    const short = pictures.of(PNG);
    expect(short).toBe("blob:test/1");
    expect(pictures.of(PNG)).toBe(short);
    expect(fake.blobs.size).toBe(1);
    const blob = fake.blobs.get(short)!;
    expect(blob.type).toBe("image/png");
    expect([...new Uint8Array(await blob.arrayBuffer())]).toEqual([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  });

  it.each([
    ["a page address", "/icons/app.png"],
    ["a data address that is not base64", "data:image/svg+xml,%3Csvg%3E%3C/svg%3E"],
    ["base64 that does not decode", "data:image/png;base64,@@@"],
  ])("leaves %s as it is", (_, address) => {
    const fake = fakeAddresses();
    expect(new PictureAddresses(fake.addresses).of(address)).toBe(address);
    expect(fake.blobs.size).toBe(0);
  });

  it("lets the least recently asked for picture go beyond its limit", () => {
    const fake = fakeAddresses();
    const pictures = new PictureAddresses(fake.addresses, 2);
    const a = pictures.of("data:image/png;base64,QQ==");
    pictures.of("data:image/png;base64,Qg==");
    expect(pictures.of("data:image/png;base64,QQ==")).toBe(a); // A is now the most recent
    pictures.of("data:image/png;base64,Qw==");
    expect(fake.revoked).toEqual(["blob:test/2"]);
    expect(pictures.of("data:image/png;base64,QQ==")).toBe(a);
    expect(pictures.of("data:image/png;base64,Qg==")).toBe("blob:test/4");
  });
});
