// The "settings" tab: look, layout, start-up behaviour and the global
// shortcut. Every control writes its setting at once and tells the launchpad
// about changes it must show immediately.

import { useEffect, useRef, useState } from "react";
import { Monitor, Moon, Sun } from "lucide-react";
import { getCurrentWindow, invoke } from "../ipc";
import { useI18n, type Language } from "../i18n";
import { useToast } from "../toast/ToastProvider";
import { readSettings, writeSetting, type SettingValues } from "../stores/settings";
import { applyThemeMode } from "../appearance/appearance";
import { THEME_MODE_SYNC_EVENT } from "../ipc/events";
import { errorText } from "../lib/errors";
import { AppearanceBlock } from "./AppearanceBlock";
import { Button, SectionCard, SegmentedControl, SettingRow, Slider, SwitchRow } from "../controls/controls";
import { closeMainWindow, notifyMainAppearance } from "./launchpadSync";
import { setPendingPersistenceSave, setPersistenceTurnedOff } from "./persistence";
import { ShortcutEditor } from "./ShortcutEditor";

const LOADED_KEYS = [
  "iconSize",
  "iconCornerRadius",
  "iconOpacity",
  "windowMode",
  "titleLineCount",
  "dockEnabled",
  "themeMode",
  "windowPersistent",
  "launchOnStartup",
  "launchpadShortcut",
  "launchpadOpenFocusTarget",
] as const;

type Loaded = Pick<SettingValues, (typeof LOADED_KEYS)[number]>;

export function clampRounded(value: number, min: number, max: number): number {
  return Math.min(max, Math.max(min, Math.round(value)));
}

export function GeneralTab() {
  const { t, language, setLanguage } = useI18n();
  const toast = useToast();
  const [values, setValues] = useState<Loaded | null>(null);
  const [startupBusy, setStartupBusy] = useState(false);
  const valuesRef = useRef<Loaded | null>(null);

  const patch = (next: Partial<Loaded>) => {
    const merged = { ...valuesRef.current!, ...next };
    valuesRef.current = merged;
    setValues(merged);
  };

  const [loadError, setLoadError] = useState<string | null>(null);
  const disposed = useRef(false);
  // The window is shown after the first read, whatever its outcome.
  const shown = useRef(false);

  const load = async () => {
    setLoadError(null);
    try {
      const loaded = await readSettings(LOADED_KEYS);
      try {
        const system = await invoke<boolean>("get_launch_on_startup_enabled");
        if (typeof system === "boolean" && system !== loaded.launchOnStartup) {
          loaded.launchOnStartup = system;
          writeSetting("launchOnStartup", system).catch((err: unknown) =>
            console.error("Failed to sync launch on startup setting:", err),
          );
        }
      } catch {
        toast.error(t("读取系统开机自启状态失败，已回退到本地设置。"), { key: "settings-launch-on-startup", title: t("开机自启") });
      }
      if (!disposed.current) {
        valuesRef.current = loaded;
        setValues(loaded);
      }
    } catch (err) {
      const text = t("加载设置失败：{error}", { error: errorText(err) });
      toast.error(text, { key: "settings-general", title: t("设置") });
      if (!disposed.current) setLoadError(text);
    } finally {
      if (!shown.current) {
        shown.current = true;
        getCurrentWindow()
          .show()
          .catch((err: unknown) => console.error("Failed to show settings window:", err));
      }
    }
  };

  useEffect(() => {
    disposed.current = false;
    void load();
    return () => {
      disposed.current = true;
    };
    // Loads once per mount; a retry comes from the error line.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  useEffect(() => {
    const onSync = (event: Event) => {
      const mode = (event as CustomEvent<{ mode?: unknown }>).detail?.mode;
      if ((mode === "system" || mode === "dark" || mode === "light") && valuesRef.current !== null) patch({ themeMode: mode });
    };
    window.addEventListener(THEME_MODE_SYNC_EVENT, onSync);
    return () => window.removeEventListener(THEME_MODE_SYNC_EVENT, onSync);
  }, []);

  if (values === null) {
    if (loadError !== null) {
      return (
        <div role="alert" className="flex flex-wrap items-center gap-3 pt-4 text-sm text-red-600 dark:text-red-400">
          <span>{loadError}</span>
          <Button onClick={() => void load()}>{t("重试")}</Button>
        </div>
      );
    }
    return <div className="pt-4 text-sm text-zinc-500 dark:text-zinc-400">{t("加载中...")}</div>;
  }

  const simple = <K extends "iconSize" | "titleLineCount">(key: K, value: Loaded[K], failure: string) => {
    patch({ [key]: value } as Partial<Loaded>);
    writeSetting(key, value as SettingValues[K]).catch((err: unknown) => console.error(failure, err));
  };

  const setWindowMode = (mode: Loaded["windowMode"]) => {
    patch({ windowMode: mode });
    writeSetting("windowMode", mode)
      .then(() => closeMainWindow())
      .catch((err: unknown) => console.error("Failed to save window mode:", err));
  };

  const setIconNumber = (key: "iconCornerRadius" | "iconOpacity", value: number) => {
    const clamped = key === "iconCornerRadius" ? clampRounded(value, 0, 50) : clampRounded(value, 30, 100);
    patch({ [key]: clamped } as Partial<Loaded>);
    writeSetting(key, clamped).then(
      () => notifyMainAppearance({ [key]: clamped }),
      (err: unknown) => console.error(`Failed to save ${key}:`, err),
    );
  };

  const setDock = (enabled: boolean) => {
    patch({ dockEnabled: enabled });
    writeSetting("dockEnabled", enabled).catch((err: unknown) => console.error("Failed to save dock setting:", err));
  };

  const setTheme = (mode: Loaded["themeMode"]) => {
    patch({ themeMode: mode });
    applyThemeMode(mode);
    writeSetting("themeMode", mode).then(
      () => notifyMainAppearance(),
      (err: unknown) => console.error("Failed to save theme mode:", err),
    );
  };

  const setPersistent = (enabled: boolean) => {
    const previous = valuesRef.current!.windowPersistent;
    patch({ windowPersistent: enabled });
    setPersistenceTurnedOff(!enabled);
    const save = (async () => {
      try {
        await writeSetting("windowPersistent", enabled);
        await invoke<boolean>("sync_window_persistent_state", { enabled });
      } catch (err) {
        console.error("Failed to save window persistent state:", err);
        patch({ windowPersistent: previous });
        setPersistenceTurnedOff(!previous);
        await writeSetting("windowPersistent", previous).catch((rollbackError: unknown) =>
          console.error("Failed to rollback window persistent state:", rollbackError),
        );
        toast.error(t("保存窗口常驻失败：{error}", { error: errorText(err) }), {
          key: "settings-window-persistent",
          title: t("窗口常驻"),
        });
      }
    })();
    setPendingPersistenceSave(save);
  };

  const setLaunchOnStartup = async (enabled: boolean) => {
    setStartupBusy(true);
    const options = { key: "settings-launch-on-startup", title: t("开机自启") };
    try {
      const now = await invoke<boolean>("update_launch_on_startup_enabled", { enabled });
      patch({ launchOnStartup: now });
      toast.success(
        now ? t("已开启开机自启，Windows 登录后会自动启动 Pinnacove。") : t("已关闭开机自启，Windows 登录后不会自动启动 Pinnacove。"),
        options,
      );
    } catch (err) {
      toast.error(t("更新开机自启失败：{error}", { error: errorText(err) }), options);
    } finally {
      setStartupBusy(false);
    }
  };

  const setFocusTarget = (target: Loaded["launchpadOpenFocusTarget"]) => {
    const previous = valuesRef.current!.launchpadOpenFocusTarget;
    patch({ launchpadOpenFocusTarget: target });
    writeSetting("launchpadOpenFocusTarget", target).catch((err: unknown) => {
      patch({ launchpadOpenFocusTarget: previous });
      toast.error(t("保存启动台默认焦点失败：{error}", { error: errorText(err) }), {
        key: "settings-launchpad-open-focus",
        title: t("打开启动台时默认焦点"),
      });
    });
  };

  return (
    <div className="flex flex-col gap-5 pt-2" data-testid="settings-tab-settings">
      <SectionCard title={t("语言与外观")} description={t("设置界面语言、明暗模式和窗口材质。")}>
        <SettingRow label={t("界面语言")}>
          <SegmentedControl<Language>
            label={t("界面语言")}
            value={language}
            options={[
              { value: "zh", label: t("简体中文") },
              { value: "en", label: t("English") },
            ]}
            onChange={(next) => void setLanguage(next)}
          />
        </SettingRow>
        <SettingRow label={t("主题模式")}>
          <SegmentedControl
            label={t("主题模式")}
            value={values.themeMode}
            options={[
              { value: "system", label: t("跟随系统"), icon: <Monitor className="size-3.5" aria-hidden /> },
              { value: "dark", label: t("深色模式"), icon: <Moon className="size-3.5" aria-hidden /> },
              { value: "light", label: t("浅色模式"), icon: <Sun className="size-3.5" aria-hidden /> },
            ]}
            onChange={setTheme}
          />
        </SettingRow>
        <AppearanceBlock />
      </SectionCard>

      <SectionCard title={t("图标与布局")} description={t("调整图标、窗口和 Dock 的显示方式。")}>
        <SettingRow label={t("图标大小")}>
          <SegmentedControl
            label={t("图标大小")}
            value={values.iconSize}
            options={[
              { value: "large", label: t("大图标") },
              { value: "medium", label: t("中等图标") },
              { value: "small", label: t("小图标") },
            ]}
            onChange={(v) => simple("iconSize", v, "Failed to save icon size:")}
          />
        </SettingRow>
        <SettingRow label={t("图标圆角")} description={t("调整图标画面的圆角比例，文件夹缩略图会同比例变化。")}>
          <Slider label={t("图标圆角")} min={0} max={50} value={values.iconCornerRadius} valueText={`${values.iconCornerRadius}%`} onChange={(v) => setIconNumber("iconCornerRadius", v)} />
        </SettingRow>
        <SettingRow label={t("图标不透明度")} description={t("只调整图标画面的透明度，不影响名称和点击区域。")}>
          <Slider label={t("图标不透明度")} min={30} max={100} value={values.iconOpacity} valueText={`${values.iconOpacity}%`} onChange={(v) => setIconNumber("iconOpacity", v)} />
        </SettingRow>
        <SettingRow label={t("窗口大小")}>
          <SegmentedControl
            label={t("窗口大小")}
            value={values.windowMode}
            options={[
              { value: "fullscreen", label: t("全屏") },
              { value: "large", label: t("大窗口") },
              { value: "medium", label: t("中等窗口") },
            ]}
            onChange={setWindowMode}
          />
        </SettingRow>
        <SettingRow label={t("标题行数")}>
          <SegmentedControl
            label={t("标题行数")}
            value={values.titleLineCount}
            options={[
              { value: "one", label: t("一行标题") },
              { value: "two", label: t("两行标题") },
            ]}
            onChange={(v) => simple("titleLineCount", v, "Failed to save title line count:")}
          />
        </SettingRow>
        <SwitchRow
          title={t("显示 Dock 栏")}
          description={values.dockEnabled ? t("当前已开启，Dock 会在启动台底部显示。") : t("当前已关闭，Dock 中的图标会回到图标网格。")}
          checked={values.dockEnabled}
          onChange={setDock}
        />
      </SectionCard>

      <SectionCard title={t("启动行为")} description={t("控制窗口驻留和登录 Windows 后的启动方式。")}>
        <SwitchRow
          title={t("窗口常驻")}
          description={
            values.windowPersistent
              ? t("当前已开启，点击窗口外部或全屏空白区域都不会自动隐藏，主窗口右上角会显示关闭按钮。")
              : t("当前已关闭，点击窗口外部或全屏空白区域时，主窗口仍会按原来的行为自动隐藏。")
          }
          checked={values.windowPersistent}
          onChange={setPersistent}
        />
        <SwitchRow
          title={t("开机自启")}
          description={
            values.launchOnStartup
              ? t("当前已开启，登录 Windows 后会自动启动 Pinnacove 并保持后台待命。")
              : t("当前已关闭，登录 Windows 后需要手动启动 Pinnacove。")
          }
          checked={values.launchOnStartup}
          disabled={startupBusy}
          onChange={(v) => void setLaunchOnStartup(v)}
        />
      </SectionCard>

      <SectionCard title={t("快捷键与焦点")} description={t("设置唤起方式和主窗口打开后的默认位置。")}>
        <div className="flex flex-col gap-2 py-3">
          <div className="text-sm font-medium">{t("打开启动台快捷键")}</div>
          <div className="text-xs text-zinc-500 dark:text-zinc-400">
            {t("修改唤起启动台的全局快捷键。录制支持 Ctrl、Alt、Shift；像 Ctrl+Space 这种可能被系统或输入法拦截的组合，可以直接手动输入。")}
          </div>
          <ShortcutEditor saved={values.launchpadShortcut} onSaved={(shortcut) => patch({ launchpadShortcut: shortcut })} />
        </div>
        <SettingRow
          label={t("打开启动台时默认焦点")}
          description={
            <>
              {t("选择唤起启动台后，默认把输入焦点放到搜索栏，还是仅显示主界面。")}
              <br />
              {values.launchpadOpenFocusTarget === "search"
                ? t("每次打开启动台后，搜索栏会立即获得焦点，可以直接输入关键词。")
                : t("每次打开启动台后，不自动激活搜索栏，只显示当前启动台界面。")}
            </>
          }
        >
          <SegmentedControl
            label={t("打开启动台时默认焦点")}
            value={values.launchpadOpenFocusTarget}
            options={[
              { value: "search", label: t("搜索栏") },
              { value: "launchpad", label: t("直接打开") },
            ]}
            onChange={setFocusTarget}
          />
        </SettingRow>
      </SectionCard>
    </div>
  );
}
