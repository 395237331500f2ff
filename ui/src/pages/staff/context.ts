import { createContext } from "preact";
import { useContext } from "preact/hooks";
import type { Me } from "../../api/types";

/** The signed-in staff member, handed by the gate to the page in its outlet. */
export const StaffContext = createContext<Me | null>(null);

export function useStaffMe(): Me | null {
  return useContext(StaffContext);
}

export const isAdmin = (me: Me | null | undefined): boolean => me?.role === "admin";
