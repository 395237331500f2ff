import { useEffect, useState } from "preact/hooks";
import { Package, Plus } from "lucide-preact";
import { commandApi } from "../../api";
import { describeError } from "../../api/errors";
import type { Instance } from "../../api/types";
import { texts } from "../../i18n/texts";
import { Notice } from "../../theme/Notice";
import { CreateInstanceForm } from "./CreateInstanceForm";
import { InstanceDetails } from "./InstanceDetails";
import { loaderLabel } from "../../theme/loaderLabel";
import { selectAfterReload } from "./library";

export function LibraryPage() {
  const [instances, setInstances] = useState<Instance[] | null>(null);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [creating, setCreating] = useState(false);
  const [listError, setListError] = useState<string | null>(null);

  const reload = (preferred?: string) =>
    commandApi.listInstances().then(
      (list) => {
        setInstances(list);
        setSelectedId((previous) => selectAfterReload(list, previous, preferred));
      },
      (failure) => setListError(describeError(failure)),
    );
  useEffect(() => {
    reload();
  }, []);

  const selected = instances?.find((instance) => instance.id === selectedId) ?? null;
  return (
    <div class="library">
      <div class="library-left">
        <div class="library-head">
          <h1 class="page-heading">{texts.library.title}</h1>
          <button
            type="button"
            class="library-new"
            aria-label={texts.library.create}
            title={texts.library.create}
            onClick={() => setCreating(true)}
          >
            <Plus size={20} aria-hidden="true" />
          </button>
        </div>
        {listError && <Notice text={listError} />}
        {instances?.length === 0 && !creating && <p class="panel-14 text-sm text-muted">{texts.library.empty}</p>}
        <div class="library-list">
          {(instances ?? []).map((instance) => (
            <button
              key={instance.id}
              type="button"
              class={`library-entry${instance.id === selectedId && !creating ? " selected" : ""}`}
              onClick={() => {
                setCreating(false);
                setSelectedId(instance.id);
              }}
            >
              <span class="library-tile">
                <Package size={20} aria-hidden="true" />
              </span>
              <span class="library-entry-text">
                <span class="library-entry-name">{instance.name}</span>
                <span class="text-xs text-muted">
                  {instance.version} · {loaderLabel(instance.loader)}
                </span>
              </span>
            </button>
          ))}
        </div>
      </div>
      <div class="library-right">
        {creating ? (
          <CreateInstanceForm
            onCancel={() => setCreating(false)}
            onCreated={(instance) => {
              setCreating(false);
              reload(instance.id);
            }}
          />
        ) : (
          selected && <InstanceDetails key={selected.id} instance={selected} changed={reload} />
        )}
      </div>
    </div>
  );
}
