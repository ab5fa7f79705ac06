// A throw-away certificate authority and a server certificate it signs for the given host
// names, for the HTTPS stand-ins of a spec file; the back end trusts the authority through the
// file the spec hands it.

import { execFileSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

export interface TestCertificate {
  /** The authority's certificate (PEM file). */
  caFile: string;
  /** The server's key and certificate, as node:https takes them. */
  key: Buffer;
  cert: Buffer;
}

export function issueTestCertificate(folder: string, hosts: readonly string[]): TestCertificate {
  const openssl = (...args: string[]) => execFileSync("openssl", args, { cwd: folder, stdio: "ignore" });
  openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
    "-subj", "/CN=Pinnacove e2e CA", "-addext", "basicConstraints=critical,CA:TRUE",
    "-addext", "keyUsage=critical,keyCertSign,cRLSign");
  writeFileSync(join(folder, "server.ext"),
    `subjectAltName=${hosts.map((h) => `DNS:${h}`).join(",")}\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n`);
  openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr", "-subj", `/CN=${hosts[0]}`);
  openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
    "-out", "server.pem", "-days", "2", "-extfile", "server.ext");
  return { caFile: join(folder, "ca.pem"), key: readFileSync(join(folder, "server.key")), cert: readFileSync(join(folder, "server.pem")) };
}

/** The Windows form of a Unix path, as Wine's drive Z: shows it. */
export function winePath(path: string): string {
  return "Z:" + path.replaceAll("/", "\\");
}
