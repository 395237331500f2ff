import { describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen, waitFor } from "@testing-library/preact";
import { describeError } from "../src/api/errors";
import { Amount, amountText } from "../src/theme/Amount";
import {
  formatDate,
  formatDateTime,
  formatNumber,
  formatRelativeTime,
  formatTimestamp,
  isPermanentBan,
  toIsoOrNull,
} from "../src/theme/format";
import { Notice } from "../src/theme/Notice";
import { loaderBadgeStyle } from "../src/theme/styles";

describe("date helpers", () => {
  it.each([
    [formatDateTime, "", "—"],
    [formatDateTime, "not a date", "not a date"],
    [formatDate, null, "—"],
    [formatDate, "soon", "soon"],
  ] as const)("%o of %j", (format, value, expected) => {
    expect(format(value)).toBe(expected);
  });

  it("formats a real time in the system locale", () => {
    const value = "2026-12-15T10:00:00Z";
    expect(formatDateTime(value)).toBe(
      new Intl.DateTimeFormat(undefined, { dateStyle: "short", timeStyle: "short" }).format(new Date(value)),
    );
  });

  const now = Date.parse("2026-06-01T12:00:00Z");
  const ahead = (ms: number) => new Date(now + ms).toISOString();
  const minute = 60_000;
  it.each([
    [59 * minute + 29_000, "in 59 minutes"],
    [59 * minute + 30_000, "in 1 hour"],
    [(47 * 60 + 29) * minute, "in 47 hours"],
    [(47 * 60 + 30) * minute, "in 2 days"],
    [-3 * 60 * minute, "3 hours ago"],
    [24 * 60 * minute * 3, "in 3 days"],
  ])("formatRelativeTime %d ms ahead is %s", (ms, expected) => {
    expect(formatRelativeTime(ahead(ms), "en", now)).toBe(expected);
  });

  it("makes each kind of formatter once, however many times it formats", () => {
    const kinds = ["DateTimeFormat", "RelativeTimeFormat", "NumberFormat"] as const;
    const originals = kinds.map((kind) => Intl[kind]);
    let made = 0;
    kinds.forEach((kind, i) => {
      const Original = originals[i] as unknown as new (...args: unknown[]) => object;
      Object.assign(Intl, {
        [kind]: class extends Original {
          constructor(...args: unknown[]) {
            super(...args);
            made += 1;
          }
        },
      });
    });
    try {
      const value = "2026-12-15T10:00:00Z";
      const formatAll = () =>
        [
          formatDate(value),
          formatDateTime(value),
          formatDateTime(value, "medium"),
          formatTimestamp(Date.parse(value) / 1000),
          formatRelativeTime(value, "en", now),
          formatRelativeTime(value, "ru", now),
          formatNumber(1250),
        ].join("|");
      const first = formatAll();
      const madeFirst = made;
      expect(formatAll()).toBe(first);
      expect(formatAll()).toBe(first);
      expect(made).toBe(madeFirst);
    } finally {
      kinds.forEach((kind, i) => Object.assign(Intl, { [kind]: originals[i] }));
    }
  });

  it("writes a timestamp as the system locale writes it, with the seconds", () => {
    expect(formatTimestamp(1_781_517_600)).toBe(new Date(1_781_517_600_000).toLocaleString());
  });

  it("words relative times in the UI language", () => {
    expect(formatRelativeTime(ahead(24 * 60 * minute * 3), "ru", now)).toBe("через 3 дня");
    expect(formatRelativeTime("", "en", now)).toBe("—");
  });

  it("toIsoOrNull and isPermanentBan", () => {
    expect(toIsoOrNull("")).toBeNull();
    expect(toIsoOrNull("nope")).toBeNull();
    expect(toIsoOrNull("2026-12-15T10:00:00+02:00")).toBe("2026-12-15T08:00:00.000Z");
    expect(isPermanentBan("9999-12-31T23:59:59Z")).toBe(true);
    expect(isPermanentBan(null)).toBe(false);
    expect(isPermanentBan("2999-12-31T23:59:59Z")).toBe(false);
  });
});

describe("amounts and badges", () => {
  it("Amount shows a plus only above zero and keeps the minus", () => {
    const { container, rerender } = render(<Amount value={0} currency="coins" signed />);
    expect(container.textContent).toBe("0");
    rerender(<Amount value={-5} currency="gems" signed />);
    expect(container.textContent).toBe(new Intl.NumberFormat().format(-5));
    rerender(<Amount value={5} currency="gems" signed />);
    expect(container.textContent).toBe("+5");
    expect(screen.getByRole("img", { name: "Gems" })).toBeTruthy();
  });

  it("amountText uses the locale's grouping and the currency in lower case", () => {
    expect(amountText(1250, "coins")).toBe(`${new Intl.NumberFormat().format(1250)} coins`);
  });

  it.each([
    ["neoForge", "tone-accent"],
    ["neoforge", "tone-accent"],
    ["vanilla", "tone-teal"],
    ["fabric", "tone-lime"],
    ["rift", "tone-muted"],
    ["constructor", "tone-muted"],
  ])("loaderBadgeStyle of %s", (kind, tone) => {
    expect(loaderBadgeStyle(kind)).toContain(tone);
  });
});

describe("Notice", () => {
  it("offers the remembered raw message under Details only for error tone", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const text = describeError({ code: "download", message: "timeout after 30 s" });
    const { rerender } = render(<Notice text={text} tone="success" />);
    expect(screen.queryByText("Details")).toBeNull();
    rerender(<Notice text="something plain" />);
    expect(screen.queryByText("Details")).toBeNull();

    const writeText = vi.fn(() => Promise.resolve());
    Object.assign(navigator, { clipboard: { writeText } });
    rerender(<Notice text={text} />);
    expect(screen.getByRole("alert").textContent).toContain("timeout after 30 s");
    fireEvent.click(screen.getByRole("button", { name: "Copy" }));
    await waitFor(() => expect(screen.getByRole("button", { name: "Copied" })).toBeTruthy());
    expect(writeText).toHaveBeenCalledWith("timeout after 30 s");
  });

  it("leaves Copy as it was when the clipboard refuses", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const text = describeError({ code: "corrupt", message: "sha1 mismatch" });
    Object.assign(navigator, { clipboard: { writeText: () => Promise.reject(new Error("denied")) } });
    render(<Notice text={text} />);
    fireEvent.click(screen.getByRole("button", { name: "Copy" }));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(screen.getByRole("button", { name: "Copy" })).toBeTruthy();
  });
});
