import { useRef, useState } from "preact/hooks";
import { ImagePlus, LoaderCircle, X } from "lucide-preact";
import { commandApi } from "../../../api";
import { describeError } from "../../../api/errors";
import { texts } from "../../../i18n/texts";
import { Notice } from "../../../theme/Notice";
import { inputStyle } from "../../../theme/styles";

export const imageFileTypes = "image/png,image/jpeg,image/webp,image/gif";

export function firstImageFile(files: FileList | readonly File[] | null | undefined): File | null {
  return Array.from(files ?? []).find((file) => file.type.startsWith("image/")) ?? null;
}

let fieldCount = 0;

export function ImageField(props: { label: string; value: string; onChange: (url: string) => void }) {
  const [uploading, setUploading] = useState(false);
  const [dragging, setDragging] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const fileInput = useRef<HTMLInputElement>(null);
  const [inputId] = useState(() => `image-field-${++fieldCount}`);

  const upload = async (file: File | null) => {
    if (!file) return;
    setUploading(true);
    setError(null);
    try {
      props.onChange((await commandApi.staffUploadImage(file)).url);
    } catch (failure) {
      setError(describeError(failure));
    } finally {
      setUploading(false);
    }
  };

  return (
    <div class="staff-column-tight">
      <label for={inputId} class="staff-label">
        {props.label}
      </label>
      <div
        class={`staff-drop${dragging ? " dragging" : ""}`}
        onDragOver={(e) => {
          e.preventDefault();
          setDragging(true);
        }}
        onDragLeave={() => setDragging(false)}
        onDrop={(e) => {
          e.preventDefault();
          setDragging(false);
          void upload(firstImageFile(e.dataTransfer?.files));
        }}
      >
        <div class="staff-thumb">
          {uploading ? (
            <LoaderCircle size={20} class="spin" role="img" aria-label={texts.image.uploading} />
          ) : props.value ? (
            <img src={props.value} alt="" referrerpolicy="no-referrer" />
          ) : (
            <ImagePlus size={22} aria-hidden="true" />
          )}
        </div>
        <div class="staff-column-tight staff-grow">
          <div class="staff-row">
            <input
              id={inputId}
              type="url"
              pattern="https://.*"
              placeholder="https://"
              class={`${inputStyle} staff-grow`}
              value={props.value}
              onInput={(e) => props.onChange(e.currentTarget.value)}
            />
            {props.value && (
              <button
                type="button"
                class="staff-icon-button"
                title={texts.image.remove}
                aria-label={texts.image.remove}
                onClick={() => props.onChange("")}
              >
                <X size={16} aria-hidden="true" />
              </button>
            )}
          </div>
          <p class="text-xs text-subtle staff-inline">
            {texts.image.drop}{" "}
            <button type="button" class="qm-button qm-button-secondary staff-h-32" disabled={uploading} onClick={() => fileInput.current?.click()}>
              {uploading ? texts.image.uploading : texts.image.upload}
            </button>{" "}
            {texts.image.hint}
          </p>
        </div>
      </div>
      <input
        ref={fileInput}
        type="file"
        hidden
        accept={imageFileTypes}
        data-testid="image-file"
        onChange={(e) => {
          const input = e.currentTarget;
          const file = firstImageFile(input.files);
          input.value = "";
          void upload(file);
        }}
      />
      {error && <Notice text={error} />}
    </div>
  );
}
