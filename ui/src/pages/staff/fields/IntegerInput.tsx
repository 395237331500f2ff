import type { JSX } from "preact";
import { useLayoutEffect, useRef } from "preact/hooks";
import { inputStyle } from "../../../theme/styles";
import { integerFieldMessage } from "./numbers";

type Props = Omit<JSX.InputHTMLAttributes<HTMLInputElement>, "value" | "onInput"> & {
  value: string;
  onValue: (text: string) => void;
  pattern: string;
};

/** A numeric text field whose form check also refuses numbers that would reach the backend rounded. */
export function IntegerInput(props: Props) {
  const { value, onValue, class: className, ...rest } = props;
  const ref = useRef<HTMLInputElement>(null);
  useLayoutEffect(() => {
    ref.current?.setCustomValidity(integerFieldMessage(value));
  }, [value]);
  return (
    <input
      ref={ref}
      inputMode="numeric"
      class={(className as string | undefined) ?? inputStyle}
      value={value}
      onInput={(event) => onValue(event.currentTarget.value)}
      {...rest}
    />
  );
}
