// Accent colour, selected foreground, custom background with its overlay and
// blur, label colour and automatic accent extraction.

import { useEffect, useRef, useState } from "react";
import { useI18n } from "../i18n";
import { useToast } from "../toast/ToastProvider";
import { mainWindowInnerSize } from "../lib/windows";
import { readSetting, writeSetting, type SettingKey, type SettingValues } from "../stores/settings";
import { normalizeAccentColor } from "../stores/validators";
import {
  ACCENT_PRESETS,
  applyAppearance,
  backgroundImageUrl,
  blurRadiusPx,
  DEFAULT_ACCENT_COLOR,
  DEFAULT_BLUR,
  DEFAULT_OVERLAY,
  readAppearance,
  type Appearance,
  type Tone,
} from "../appearance/appearance";
import {
  BACKGROUND_FILE_ACCEPT,
  BackgroundImageError,
  checkBackgroundFile,
  clearBackgroundOriginal,
  cropAspectRatio,
  isBackgroundImageError,
  loadBackgroundOriginal,
  processBackgroundImage,
  saveBackgroundOriginal,
} from "../appearance/background";
import { errorText } from "../lib/errors";
import { twMerge } from "tailwind-merge";
import { Button, FOCUS_RING, SegmentedControl, SettingRow, Slider, SwitchRow } from "../controls/controls";
import { FramingDialog, type FramingSource } from "./FramingDialog";
import { notifyMainAppearance } from "./launchpadSync";
import { WallpaperLibraryPanel } from "../wallpaper/WallpaperLibraryPanel";
import { localImageBlob } from "../wallpaper/library";

const TUNING_DELAY_MS = 180;

const ERROR_TEXTS: Record<string, string> = {
  format: "请选择 JPG、PNG 或 WebP 图片。",
  "file-size": "图片不能超过 12 MB。",
  decode: "无法读取这张图片，请选择其他图片。",
  "output-size": "压缩后的图片仍然过大，请选择尺寸更小的图片。",
};

/** Writes, reads back, and tries twice more before giving up. */
export async function verifiedWrite<K extends SettingKey>(
  key: K,
  value: SettingValues[K],
  io: { write: (key: K, value: SettingValues[K]) => Promise<void>; read: (key: K) => Promise<unknown> } = {
    write: writeSetting,
    read: readSetting,
  },
): Promise<void> {
  for (let attempt = 0; attempt < 2; attempt++) {
    await io.write(key, value);
    if ((await io.read(key)) === value) return;
  }
  await io.write(key, value);
  throw new Error(`设置 ${key} 写入校验失败`);
}

/** The launchpad window's shape, which the wallpaper fills; this window's own when it cannot be read. */
async function launchpadAspect(): Promise<number> {
  try {
    // Both sides are in the same (physical) pixels, so the ratio needs no scale factor.
    const size = await mainWindowInnerSize();
    return cropAspectRatio(size.width, size.height);
  } catch (err) {
    console.error("Failed to read main window size for background crop:", err);
    return cropAspectRatio(window.innerWidth, window.innerHeight);
  }
}

interface Framing {
  url: string;
  source: FramingSource;
  file: Blob | null;
  aspect: number;
}

export function AppearanceBlock() {
  const { t } = useI18n();
  const toast = useToast();
  const [appearance, setAppearance] = useState<Appearance | null>(null);
  const [autoExtract, setAutoExtract] = useState(true);
  const [processing, setProcessing] = useState(false);
  const [framing, setFraming] = useState<Framing | null>(null);
  const [backgroundSource, setBackgroundSource] = useState("");
  const current = useRef<Appearance | null>(null);
  const tuningTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const fileInput = useRef<HTMLInputElement>(null);

  const show = (next: Appearance) => {
    current.current = next;
    setAppearance(next);
    applyAppearance(next);
  };

  useEffect(() => {
    Promise.all([readAppearance(), readSetting("autoExtractThemeColor"), readSetting("launchpadBackgroundSource")]).then(
      ([loaded, auto, storedSource]) => {
        show(loaded);
        setAutoExtract(auto);
        setBackgroundSource(storedSource);
      },
      (err: unknown) => console.error("Failed to load appearance settings:", err),
    );
    return () => {
      if (tuningTimer.current !== null) clearTimeout(tuningTimer.current);
    };
  }, []);

  if (appearance === null) return null;
  const hasBackground = appearance.backgroundImage !== "";
  const busy = processing;

  const setAccent = async (color: string) => {
    const normalized = normalizeAccentColor(color);
    const before = current.current!;
    if (normalized === null || normalized === before.accentColor) return;
    show({ ...before, accentColor: normalized });
    try {
      await writeSetting("themeAccentColor", normalized);
      void notifyMainAppearance();
    } catch (err) {
      show({ ...current.current!, accentColor: before.accentColor });
      toast.error(t("保存主题色失败：{error}", { error: errorText(err) }), { key: "settings-theme-accent", title: t("主题色") });
    }
  };

  const setTone = async (field: "labelTone" | "selectedForegroundTone", tone: Tone) => {
    const key = field === "labelTone" ? "launchpadLabelTone" : "selectedForegroundTone";
    const toastKey = field === "labelTone" ? "settings-label-tone" : "settings-selected-foreground-tone";
    const title = field === "labelTone" ? "图标标题颜色" : "选中态前景色";
    const before = current.current![field];
    if (before === tone) return;
    show({ ...current.current!, [field]: tone });
    try {
      await verifiedWrite(key, tone);
      void notifyMainAppearance();
    } catch (err) {
      show({ ...current.current!, [field]: before });
      toast.error(t("保存设置失败：{error}", { error: errorText(err) }), { key: toastKey, title: t(title) });
    }
  };

  const scheduleTuning = (patch: Partial<Appearance>) => {
    show({ ...current.current!, ...patch });
    if (tuningTimer.current !== null) clearTimeout(tuningTimer.current);
    tuningTimer.current = setTimeout(() => {
      tuningTimer.current = null;
      const now = current.current!;
      Promise.all([
        writeSetting("launchpadBackgroundOverlay", now.backgroundOverlay),
        writeSetting("launchpadBackgroundBlur", now.backgroundBlur),
      ]).then(
        () => notifyMainAppearance(),
        (err: unknown) =>
          toast.error(t("保存背景失败：{error}", { error: errorText(err) }), { key: "settings-background-tuning", title: t("自定义背景") }),
      );
    }, TUNING_DELAY_MS);
  };

  /** Steps 1 to 3 of applying a background; throws what went wrong. */
  const applyBackground = async (picture: Blob, source: string): Promise<void> => {
    const processed = await processBackgroundImage(picture);
    const before = current.current!;
    const previousSource = await readSetting("launchpadBackgroundSource");
    const next: Appearance = {
      ...before,
      backgroundImage: processed.image,
      accentColor: autoExtract && processed.accentColor !== null ? processed.accentColor : before.accentColor,
    };
    show(next);
    try {
      await Promise.all([
        writeSetting("launchpadBackgroundImage", next.backgroundImage),
        writeSetting("themeAccentColor", next.accentColor),
        writeSetting("launchpadBackgroundSource", source),
      ]);
    } catch (err) {
      show({ ...current.current!, backgroundImage: before.backgroundImage, accentColor: before.accentColor });
      await Promise.all([
        writeSetting("launchpadBackgroundImage", before.backgroundImage),
        writeSetting("themeAccentColor", before.accentColor),
        writeSetting("launchpadBackgroundSource", previousSource),
      ]).catch((rollbackError: unknown) => console.error("Failed to fully rollback appearance settings:", rollbackError));
      throw err;
    }
    setBackgroundSource(source);
    void notifyMainAppearance();
    const extracted = autoExtract && processed.accentColor !== null;
    toast.success(extracted ? t("背景已更新，并已应用从图片提取的主题色。") : t("背景已更新。"), {
      key: "settings-background",
      title: t("自定义背景"),
    });
  };

  const keepOriginal = async (picture: Blob) => {
    try {
      await saveBackgroundOriginal(picture);
    } catch (err) {
      toast.error(t("背景已更新，但原图备份失败：{error}", { error: errorText(err) }), {
        key: "settings-background-original",
        title: t("自定义背景"),
      });
    }
  };

  const chooseFile = async (file: File) => {
    try {
      checkBackgroundFile(file);
    } catch (err) {
      toast.error(t(ERROR_TEXTS[(err as BackgroundImageError).code]!), { key: "settings-background", title: t("自定义背景") });
      return;
    }
    setFraming({ url: URL.createObjectURL(file), source: "file", file, aspect: await launchpadAspect() });
  };

  const chooseWallpaper = async (key: string, picture: File) => {
    setProcessing(true);
    try {
      await applyBackground(picture, key);
      await keepOriginal(picture);
    } catch (err) {
      const text = isBackgroundImageError(err) ? t(ERROR_TEXTS[err.code]!) : t("保存背景失败：{error}", { error: errorText(err) });
      toast.error(text, { key: "settings-background", title: t("自定义背景") });
    } finally {
      setProcessing(false);
    }
  };

  const reframe = async () => {
    const aspect = await launchpadAspect();
    try {
      const original = await loadBackgroundOriginal();
      if (original !== null) {
        setFraming({ url: original, source: "original", file: null, aspect });
        return;
      }
    } catch (err) {
      console.error("Failed to load background original:", err);
    }
    const stored = current.current!.backgroundImage;
    try {
      await saveBackgroundOriginal(await localImageBlob(stored));
    } catch (err) {
      console.error("Failed to backfill background original:", err);
    }
    setFraming({ url: backgroundImageUrl(stored), source: "compressed", file: null, aspect });
  };

  const removeBackground = async () => {
    const before = current.current!;
    show({ ...before, backgroundImage: "" });
    try {
      await Promise.all([writeSetting("launchpadBackgroundImage", ""), writeSetting("launchpadBackgroundSource", "")]);
      setBackgroundSource("");
      await clearBackgroundOriginal().catch((err: unknown) => console.error("Failed to clear background original:", err));
      void notifyMainAppearance();
    } catch (err) {
      show({ ...current.current!, backgroundImage: before.backgroundImage });
      toast.error(t("保存背景失败：{error}", { error: errorText(err) }), { key: "settings-background", title: t("自定义背景") });
    }
  };

  const toggleAutoExtract = async (next: boolean) => {
    setAutoExtract(next);
    try {
      await writeSetting("autoExtractThemeColor", next);
    } catch (err) {
      setAutoExtract(!next);
      toast.error(t("保存设置失败：{error}", { error: errorText(err) }), {
        key: "settings-background-auto-accent",
        title: t("自动提取主题色"),
      });
    }
  };

  const tones = [
    { value: "white" as const, label: t("白色") },
    { value: "black" as const, label: t("黑色") },
  ];
  const tuningDisabled = !hasBackground || busy;

  return (
    <>
      <SettingRow label={t("主题色")} description={t("选择用于主要按钮、选中状态和聚焦框的强调色。")}>
        {ACCENT_PRESETS.map((color) => (
          <button
            key={color}
            type="button"
            aria-label={t("使用主题色 {color}", { color })}
            aria-pressed={appearance.accentColor === color}
            onClick={() => void setAccent(color)}
            className={twMerge(
              "size-6 rounded-full border-2 border-white shadow transition-shadow dark:border-zinc-900",
              "aria-pressed:ring-2 aria-pressed:ring-zinc-900 aria-pressed:ring-offset-1 dark:aria-pressed:ring-white dark:aria-pressed:ring-offset-zinc-900",
              FOCUS_RING,
            )}
            style={{ background: color }}
          />
        ))}
        <label
          className="relative size-6 cursor-pointer overflow-hidden rounded-full border-2 border-white shadow focus-within:ring-2 focus-within:ring-[var(--ring,#087eb0)] focus-within:ring-offset-2 dark:border-zinc-900 dark:focus-within:ring-offset-zinc-900"
          style={{ background: appearance.accentColor || "#71717a" }}
          title={t("选择自定义主题色")}
        >
          <input
            type="color"
            aria-label={t("选择自定义主题色")}
            className="absolute inset-0 opacity-0"
            value={appearance.accentColor || "#2563eb"}
            onChange={(e) => void setAccent(e.target.value)}
          />
        </label>
        <Button disabled={appearance.accentColor === ""} onClick={() => void setAccent(DEFAULT_ACCENT_COLOR)}>
          {t("恢复默认")}
        </Button>
      </SettingRow>
      <SettingRow label={t("选中态前景色")} description={t("开关、复选框和主按钮的前景色，仅在设置主题色后生效。")}>
        <SegmentedControl label={t("选中态前景色")} value={appearance.selectedForegroundTone} options={tones} onChange={(v) => void setTone("selectedForegroundTone", v)} />
      </SettingRow>
      <div className="flex flex-col gap-3 py-3">
        <div>
          <div className="text-sm font-medium">{t("自定义背景")}</div>
          <div className="mt-0.5 text-xs text-zinc-500 dark:text-zinc-400">{t("选择 JPG、PNG 或 WebP 图片，应用会压缩后保存在本机。")}</div>
        </div>
        <div data-testid="background-preview" className="relative aspect-video w-full max-w-md overflow-hidden rounded-xl bg-zinc-200 dark:bg-zinc-800">
          {hasBackground ? (
            <>
              <img
                src={backgroundImageUrl(appearance.backgroundImage)}
                alt=""
                className="absolute inset-0 size-full object-cover"
                style={{ filter: `blur(${blurRadiusPx(appearance.backgroundBlur) / 4}px)` }}
              />
              <div className="absolute inset-0 bg-[rgb(240_240_245)] dark:bg-[rgb(10_13_20)]" style={{ opacity: appearance.backgroundOverlay / 100 }} />
            </>
          ) : (
            <div className="flex size-full items-center justify-center text-sm text-zinc-500 dark:text-zinc-400">{t("当前使用默认背景")}</div>
          )}
        </div>
        <WallpaperLibraryPanel disabled={busy} selectedSource={backgroundSource} onPick={chooseWallpaper} />
        <div className="flex flex-wrap gap-2">
          <input
            ref={fileInput}
            type="file"
            accept={BACKGROUND_FILE_ACCEPT}
            className="hidden"
            onChange={(e) => {
              const file = e.target.files?.[0];
              e.target.value = "";
              if (file !== undefined) void chooseFile(file);
            }}
          />
          <Button disabled={busy} onClick={() => fileInput.current?.click()}>
            {busy ? t("处理中...") : t("选择图片")}
          </Button>
          <Button disabled={!hasBackground || busy} title={t("优先基于已保存的原图取景，无损画质；原图缺失时基于已压缩的背景。")} onClick={() => void reframe()}>
            {t("调整取景")}
          </Button>
          <Button disabled={!hasBackground || busy} onClick={() => void removeBackground()}>
            {t("移除背景")}
          </Button>
        </div>
      </div>
      <SettingRow
        label={t("蒙版浓度")}
        description={
          <>
            {t("压在背景图上的一层底色，调低更清晰，调高图标文字更易读。")}
            {/* Under the text rather than beside the slider, so that every slider of the tab lines up. */}
            <Button
              className="mt-2 flex w-fit px-2.5 py-1 text-xs"
              disabled={tuningDisabled}
              onClick={() => scheduleTuning({ backgroundOverlay: DEFAULT_OVERLAY, backgroundBlur: DEFAULT_BLUR })}
            >
              {t("恢复默认")}
            </Button>
          </>
        }
      >
        <Slider label={t("蒙版浓度")} min={0} max={90} value={appearance.backgroundOverlay} valueText={`${appearance.backgroundOverlay}%`} disabled={tuningDisabled} onChange={(v) => scheduleTuning({ backgroundOverlay: v })} />
      </SettingRow>
      <SettingRow label={t("背景模糊")} description={t("只模糊背景图，不影响图标和面板。")}>
        <Slider label={t("背景模糊")} min={0} max={100} value={appearance.backgroundBlur} valueText={`${appearance.backgroundBlur}%`} disabled={tuningDisabled} onChange={(v) => scheduleTuning({ backgroundBlur: v })} />
      </SettingRow>
      <SettingRow label={t("图标标题颜色")} description={t("自定义壁纸上图标文字的颜色。")}>
        <SegmentedControl label={t("图标标题颜色")} value={appearance.labelTone} options={tones} disabled={tuningDisabled} onChange={(v) => void setTone("labelTone", v)} />
      </SettingRow>
      <SwitchRow title={t("自动提取主题色")} description={t("选择新背景时，从图片中提取合适的强调色并立即应用。")} checked={autoExtract} onChange={(v) => void toggleAutoExtract(v)} />
      {framing !== null && (
        <FramingDialog
          imageUrl={framing.url}
          source={framing.source}
          aspect={framing.aspect}
          onClose={() => setFraming(null)}
          onUse={async (cropped) => {
            await applyBackground(cropped, "custom");
            setFraming(null);
            if (framing.file !== null) await keepOriginal(framing.file);
          }}
        />
      )}
    </>
  );
}
