// Tabs whose content belongs to other panels (search settings and the
// assistant). Until those panels are part of the build the tab shows its
// title only.

import { useI18n } from "../i18n";

const TITLES = { search: "搜索", ai: "AI 助手" } as const;

export function HostedTab({ tab }: { tab: keyof typeof TITLES }) {
  const { t } = useI18n();
  return (
    <div data-testid={`settings-tab-${tab}`} className="pt-2">
      <h1 className="text-xl font-semibold">{t(TITLES[tab])}</h1>
    </div>
  );
}
