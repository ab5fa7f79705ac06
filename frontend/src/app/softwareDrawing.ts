// Whether the web view draws without a GPU (a virtual machine, a remote session, a
// blocklisted driver). Some effects that a GPU draws for free cost more than a whole frame
// in software, the backdrop blur above all; styles can scale them down under
// `:root[data-drawing="software"]`. The browser's WebGL tells: it refuses a context with a
// major performance caveat on some software paths, and on the others names its software
// rasteriser as the renderer.

type CanvasFactory = () => { getContext(kind: "webgl", options: WebGLContextAttributes): unknown };

const SOFTWARE_RENDERERS = /SwiftShader|llvmpipe|softpipe|Software Rasterizer|Microsoft Basic Render/i;
// WEBGL_debug_renderer_info's UNMASKED_RENDERER_WEBGL.
const UNMASKED_RENDERER = 0x9246;

export function drawsInSoftware(makeCanvas: CanvasFactory = () => document.createElement("canvas")): boolean {
  try {
    const gl = makeCanvas().getContext("webgl", { failIfMajorPerformanceCaveat: true }) as WebGLRenderingContext | null;
    if (gl === null) return true;
    const renderer = gl.getExtension("WEBGL_debug_renderer_info") !== null ? gl.getParameter(UNMASKED_RENDERER) : gl.getParameter(gl.RENDERER);
    // Hand the context back at once: pages get only a few of them.
    gl.getExtension("WEBGL_lose_context")?.loseContext();
    return typeof renderer === "string" && SOFTWARE_RENDERERS.test(renderer);
  } catch {
    return true;
  }
}

/** Marks the document once the page is idle, so the check never delays the first frame. */
export function markSoftwareDrawing(doc: Document = document, check: () => boolean = drawsInSoftware): () => void {
  const mark = () => {
    if (check()) doc.documentElement.dataset.drawing = "software";
  };
  const win = doc.defaultView;
  if (win !== null && typeof win.requestIdleCallback === "function") {
    const id = win.requestIdleCallback(mark, { timeout: 2000 });
    return () => win.cancelIdleCallback(id);
  }
  const id = setTimeout(mark, 0);
  return () => clearTimeout(id);
}
