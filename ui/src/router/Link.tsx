import type { ComponentChildren, JSX } from "preact";
import { hrefOf } from "./hash";

export function Link(props: { to: string; class?: string; children?: ComponentChildren } & Omit<JSX.HTMLAttributes<HTMLAnchorElement>, "href">) {
  const { to, children, ...rest } = props;
  return (
    <a href={hrefOf(to)} {...rest}>
      {children}
    </a>
  );
}
