// The assistant's organising chunk: the launchpad's pane and the icon library's dialog load
// it on first use, together.

export { AiOrganizePanel, type AiOrganizePanelHandle, type AiOrganizePanelProps, type AiOrganizeRunState } from "./AiOrganizePanel";
export { AiOrganizeDialog, type AiOrganizeDialogProps } from "./AiOrganizeDialog";
