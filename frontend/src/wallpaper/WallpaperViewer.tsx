// The wallpaper viewer's page; its viewer is built with the wallpaper library.
export default function WallpaperViewer() {
  return (
    <main data-testid="wallpaper-viewer" className="flex h-full items-center justify-center bg-black text-slate-100">
      <h1 className="text-2xl font-semibold">Pinnacove wallpaper</h1>
    </main>
  );
}
