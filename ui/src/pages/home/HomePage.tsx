import { useEffect, useState } from "preact/hooks";
import { commandApi } from "../../api";
import type { GameServer } from "../../api/types";
import { HomeNews } from "./HomeNews";
import { OurServerCard } from "./OurServerCard";
import { VersionCard } from "./VersionCard";

export function HomePage() {
  const [servers, setServers] = useState<GameServer[] | null>(null);
  const [showOtherVersion, setShowOtherVersion] = useState(false);

  useEffect(() => {
    commandApi.servers().then(setServers, () => setServers([]));
  }, []);

  const first = servers?.[0];
  return (
    <div class="home">
      <div class="home-main">
        {first && !showOtherVersion ? (
          <OurServerCard server={first} onOtherVersion={() => setShowOtherVersion(true)} />
        ) : (
          <VersionCard onBackToServer={first ? () => setShowOtherVersion(false) : undefined} />
        )}
      </div>
      <HomeNews />
    </div>
  );
}
