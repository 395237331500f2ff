import { useEffect, useState } from "preact/hooks";
import { commandApi } from "../../api";
import { describeError } from "../../api/errors";
import type { Instance, Modpack } from "../../api/types";
import { texts } from "../../i18n/texts";
import { Notice } from "../../theme/Notice";
import { installedInstance } from "./catalog";
import { ModpackCard } from "./ModpackCard";

export function CatalogPage() {
  const [modpacks, setModpacks] = useState<Modpack[] | null>(null);
  const [instances, setInstances] = useState<Instance[]>([]);
  const [error, setError] = useState<string | null>(null);

  const reload = () => {
    const list = commandApi.listInstances().catch((): Instance[] => []);
    Promise.all([commandApi.modpacks(), list]).then(
      ([packs, held]) => {
        setModpacks(packs);
        setInstances(held);
        setError(null);
      },
      (failure) => setError(describeError(failure)),
    );
  };
  useEffect(reload, []);

  return (
    <div class="catalog">
      <h1 class="page-heading">{texts.catalog.title}</h1>
      {error && <Notice text={error} />}
      {!error && modpacks === null && <p class="text-sm text-muted">{texts.catalog.loading}</p>}
      {modpacks?.length === 0 && <p class="text-sm text-muted">{texts.catalog.empty}</p>}
      <div class="catalog-grid">
        {(modpacks ?? []).map((modpack) => (
          <ModpackCard
            key={modpack.slug}
            modpack={modpack}
            installed={installedInstance(instances, modpack.slug)}
            changed={reload}
          />
        ))}
      </div>
    </div>
  );
}
