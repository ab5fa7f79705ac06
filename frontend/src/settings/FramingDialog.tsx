// Choosing the part of a picture that becomes the launchpad background.

import { useCallback, useEffect, useState } from "react";
import Cropper, { type Area } from "react-easy-crop";
import { useI18n } from "../i18n";
import { Button } from "../controls/controls";

export type FramingSource = "original" | "compressed" | "file";

export async function cropToJpeg(imageUrl: string, area: Area): Promise<Blob> {
  const image = new Image();
  image.src = imageUrl;
  await image.decode();
  const canvas = document.createElement("canvas");
  canvas.width = Math.max(1, Math.round(area.width));
  canvas.height = Math.max(1, Math.round(area.height));
  const context = canvas.getContext("2d", { alpha: false });
  if (context === null) throw new Error("no 2d context");
  context.drawImage(image, area.x, area.y, area.width, area.height, 0, 0, canvas.width, canvas.height);
  return new Promise((resolve, reject) =>
    canvas.toBlob((blob) => (blob === null ? reject(new Error("encoding failed")) : resolve(blob)), "image/jpeg", 0.92),
  );
}

export function FramingDialog({
  imageUrl,
  source,
  aspect,
  onUse,
  onClose,
}: {
  imageUrl: string;
  source: FramingSource;
  aspect: number;
  onUse: (cropped: Blob) => Promise<void>;
  onClose: () => void;
}) {
  const { t } = useI18n();
  const [crop, setCrop] = useState({ x: 0, y: 0 });
  const [zoom, setZoom] = useState(1);
  const [area, setArea] = useState<Area | null>(null);
  const [size, setSize] = useState<{ width: number; height: number } | null>(null);
  const [working, setWorking] = useState(false);
  const [failed, setFailed] = useState(false);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape" && !working) onClose();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onClose, working]);

  const use = useCallback(async () => {
    if (area === null) return;
    setWorking(true);
    setFailed(false);
    try {
      await onUse(await cropToJpeg(imageUrl, area));
    } catch (err) {
      console.error("Failed to apply cropped background:", err);
      setFailed(true);
    } finally {
      setWorking(false);
    }
  }, [area, imageUrl, onUse]);

  return (
    <div
      className="fixed inset-0 z-50 flex items-center justify-center bg-black/50 p-6"
      onPointerDown={(e) => {
        if (e.target === e.currentTarget && !working) onClose();
      }}
    >
      <div role="dialog" aria-modal="true" aria-label={t("调整背景取景")} className="flex w-full max-w-3xl flex-col gap-3 rounded-2xl bg-white p-5 dark:bg-zinc-900">
        <h2 className="text-base font-semibold">{t("调整背景取景")}</h2>
        <p className="text-sm text-zinc-500 dark:text-zinc-400">
          {source === "original" ? t("正在编辑原图，重新取景不影响画质。") : source === "compressed" ? t("正在编辑已压缩的背景，重新应用一次壁纸可恢复原图画质。") : t("拖动和缩放，选择显示在窗口背景中的区域。")}
          {size !== null && ` ${t("源图 {width}×{height}", size)}`}
        </p>
        <div className="relative h-96 overflow-hidden rounded-xl bg-black">
          <Cropper
            image={imageUrl}
            crop={crop}
            zoom={zoom}
            minZoom={1}
            maxZoom={3}
            aspect={aspect}
            showGrid
            onCropChange={setCrop}
            onZoomChange={setZoom}
            onCropComplete={(_, pixels) => setArea(pixels)}
            onMediaLoaded={(media) => setSize({ width: media.naturalWidth, height: media.naturalHeight })}
          />
        </div>
        {failed && <p role="alert" className="text-sm text-red-600">{t("无法将裁剪结果设为背景，请重试。")}</p>}
        <div className="flex justify-end gap-2">
          <Button onClick={() => setZoom(1)} disabled={working}>{t("重置缩放")}</Button>
          <Button onClick={onClose} disabled={working}>{t("关闭")}</Button>
          <Button tone="primary" onClick={() => void use()} disabled={working || area === null}>
            {working ? t("正在生成...") : t("使用这张图片")}
          </Button>
        </div>
      </div>
    </div>
  );
}
