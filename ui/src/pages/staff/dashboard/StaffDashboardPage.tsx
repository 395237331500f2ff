import { useEffect, useState } from "preact/hooks";
import { commandApi } from "../../../api";
import { describeError } from "../../../api/errors";
import type { Stats } from "../../../api/types";
import { texts } from "../../../i18n/texts";
import { formatNumber } from "../../../theme/format";
import { Notice } from "../../../theme/Notice";
import { panelStyle, panelTitleStyle } from "../../../theme/styles";

type DayCount = Stats["registrations"][number];

/** Each bar's height in percent of the chart: a day without registrations still shows a sliver. */
export function barHeights(data: readonly DayCount[]): number[] {
  const max = Math.max(1, ...data.map((day) => day.count));
  return data.map((day) => Math.max(2, (day.count / max) * 100));
}

export function RegistrationsChart(props: { data: readonly DayCount[] }) {
  const { data } = props;
  const [hovered, setHovered] = useState<number | null>(null);
  const shown = hovered !== null ? data[hovered] : data[data.length - 1];
  const heading = texts.staff.dashboard.registrations;
  const heights = barHeights(data);
  return (
    <section class={`${panelStyle} staff-column`}>
      <div class="staff-row staff-between">
        <h2 class={panelTitleStyle}>{heading}</h2>
        {shown && (
          <span class="text-sm text-muted" data-testid="chart-readout">
            {shown.day}: <strong class="staff-text">{shown.count}</strong>
          </span>
        )}
      </div>
      {data.length === 0 ? (
        <p class="text-sm text-muted">{texts.center.noHistory}</p>
      ) : (
        <>
          <div
            class="staff-chart"
            role="img"
            aria-label={`${heading}: ${data.map((day) => `${day.day} ${day.count}`).join(", ")}`}
            onMouseLeave={() => setHovered(null)}
          >
            {data.map((day, index) => (
              <div key={day.day} class="staff-chart-slot" title={`${day.day}: ${day.count}`} onMouseEnter={() => setHovered(index)}>
                <div class={`staff-chart-bar${hovered === index ? " hovered" : ""}`} style={{ height: `${heights[index]}%` }} />
              </div>
            ))}
          </div>
          <div class="staff-row staff-between text-xs text-muted">
            <span>{data[0]!.day}</span>
            <span>{data[data.length - 1]!.day}</span>
          </div>
        </>
      )}
    </section>
  );
}

export function StaffDashboardPage() {
  const [stats, setStats] = useState<Stats | null>(null);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    commandApi.staffStats().then(setStats, (failure) => setError(describeError(failure)));
  }, []);
  if (error) return <Notice text={error} />;
  if (!stats) return null;
  const tiles: [string, number][] = [
    [texts.staff.dashboard.users, stats.users_total],
    [texts.staff.dashboard.active, stats.active_7d],
    [texts.staff.dashboard.banned, stats.banned_now],
    [texts.staff.dashboard.orders, stats.orders_30d],
    [texts.staff.dashboard.spent, stats.coins_spent_30d],
  ];
  return (
    <div class="staff-column-16">
      <div class="staff-tiles">
        {tiles.map(([label, value]) => (
          <div key={label} class="panel panel-14">
            <div class="text-xs text-muted">{label}</div>
            <div class="staff-tile-value">{formatNumber(value)}</div>
          </div>
        ))}
      </div>
      <RegistrationsChart data={stats.registrations} />
    </div>
  );
}
