import { render } from "preact";
import "./styles/fonts.css";
import "./styles/theme.css";
import "./styles/layout.css";
import "./styles/pages.css";
import "./styles/screens.css";
// Chooses the language and sets the page's lang attribute before anything is drawn.
import "./i18n/texts";
import { AppRoutes } from "./shell/AppRoutes";

const root = document.getElementById("root");
if (root) render(<AppRoutes />, root);
