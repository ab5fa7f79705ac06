export function SettingsPage() {
  return (
    <main data-testid="settings" className="flex h-full items-center justify-center bg-slate-900 text-slate-100">
      <h1 className="text-2xl font-semibold">Pinnacove settings</h1>
    </main>
  );
}
